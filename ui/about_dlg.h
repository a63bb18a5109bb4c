// The about window: the program's name, version and copyright, with the maker's web and mail
// addresses as links.
#pragma once

#include "platform/dialog/dialog.h"
#include "ui/static_link.h"

class CAboutDlg : public platform::CDialog {
 public:
  CAboutDlg();

  CStaticLink m_linkWeb;
  CStaticLink m_linkMail;

 protected:
  bool OnInitDialog() override;
};

// "版权" and the about item of the context menu: the about window, modally.
void ShowAboutDialog();
