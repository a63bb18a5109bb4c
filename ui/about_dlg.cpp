// The about window's links and the step that opens it.
#include "ui/about_dlg.h"

#include <string>

#include "res/dialogs.h"
#include "res/resource.h"

CAboutDlg::CAboutDlg() : CDialog(AboutDialogTemplate()) {}

bool CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_linkWeb.m_link.m_strTarget = kAboutWebAddress;
  m_linkWeb.SubclassDlgItem(IDC_ABOUT_WEB, this);
  m_linkMail.m_link.m_strTarget = std::string("mailto:") + kAboutMailAddress;
  m_linkMail.SubclassDlgItem(IDC_ABOUT_MAIL, this);
  return true;
}

void ShowAboutDialog() {
  CAboutDlg dialog;
  dialog.DoModal();
}
