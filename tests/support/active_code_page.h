// Makes a code page the active one for the life of a test, then restores the previous one.
#pragma once

#include "platform/codepage/codepage.h"

class ActiveCodePage {
 public:
  explicit ActiveCodePage(int codePage) : m_previous(platform::GetACP()) {
    platform::SetActiveCodePage(codePage);
  }
  ~ActiveCodePage() { platform::SetActiveCodePage(m_previous); }
  ActiveCodePage(const ActiveCodePage&) = delete;
  ActiveCodePage& operator=(const ActiveCodePage&) = delete;

 private:
  int m_previous;
};
