// The error-list window: the failures of a folder upload under a header, with a closing note
// when every file was uploaded all the same.
#pragma once

#include <string>

#include "platform/dialog/dialog.h"

class CErrorListDlg : public platform::CDialog {
 public:
  CErrorListDlg();
  std::string m_strText;  // the text shown (active code page)

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(platform::CDataExchange* pDX) override;
};

// Puts the header before the failure list, adds the closing note when every counted file was
// uploaded, and shows the list modally. Both changes stay in g_strErrorList.
void ShowErrorList();
