// The error-list window and the steps that open it.
#include "ui/error_list_dlg.h"

#include "platform/dialog/data_exchange.h"
#include "res/dialogs.h"
#include "res/resource.h"
#include "upload/upload_stats.h"
#include "upload/upload_texts.h"

CErrorListDlg::CErrorListDlg() : CDialog(ErrorListDialogTemplate()) {}

void CErrorListDlg::DoDataExchange(platform::CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  platform::DDX_Text(pDX, IDC_ERRORLIST_TEXT, m_strText);
}

bool CErrorListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ShowDlgItem(IDC_ERRORLIST_BUTTON, false);
  return true;
}

void ShowErrorList() {
  g_strErrorList = ErrorListHeader() + g_strErrorList;
  if (UploadStats.nSucceeded == UploadStats.nFiles) {
    g_strErrorList += ErrorListClosingNote(UploadStats.nFailed);
  }
  CErrorListDlg dialog;
  dialog.m_strText = g_strErrorList;
  dialog.DoModal();
}
