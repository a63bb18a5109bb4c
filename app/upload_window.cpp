// The main dialog's side of the uploads: its upload steps hand over to the upload engine, and
// it shows what the engine reports: the status text, the two bars, the countdown after a
// success and the error-list button after failures.
#include "app/uploader_app.h"
#include "app/uploader_dlg.h"
#include "res/resource.h"

bool CUploaderDlg::OpenConnection() {
  return m_upload.OpenConnection();
}

bool CUploaderDlg::EnterDefaultDirectory() {
  return m_upload.EnterDefaultDirectory();
}

void CUploaderDlg::CloseConnection() {
  m_upload.CloseConnection();
}

void CUploaderDlg::UploadFile() {
  m_upload.UploadFile(g_strUploadPath);
}

void CUploaderDlg::RunFolderUpload() {
  m_upload.RunFolderUpload(g_strUploadPath);
}

void CUploaderDlg::CountFolderTree(const std::string& path) {
  m_upload.CountFolderTree(path);
}

void CUploaderDlg::OpenFolderRoot(const std::string& path) {
  m_upload.OpenFolderRoot(path);
}

void CUploaderDlg::UploadFolderTree(const std::string& path) {
  m_upload.UploadFolderTree(path);
}

void CUploaderDlg::RunSelectionUpload() {
  m_upload.RunSelectionUpload(g_uploadPaths);
}

void CUploaderDlg::SetStatusText(const std::string& text) {
  SetDlgItemText(IDC_STATUS, text);
  ServiceWindow();
}

void CUploaderDlg::ShowStatus(const std::string& text) {
  SetStatusText(text);
}

void CUploaderDlg::PutStatus(const std::string& text) {
  SetDlgItemText(IDC_STATUS, text);
}

void CUploaderDlg::SetBarRange(UploadBar bar, int limit) {
  platform::CProgressCtrl& control = bar == UploadBar::kBytes ? m_progressSize : m_progressFiles;
  control.SetRange32(0, limit);
  control.SetPos(0);
}

void CUploaderDlg::SetBarPos(UploadBar bar, int position) {
  (bar == UploadBar::kBytes ? m_progressSize : m_progressFiles).SetPos(position);
}

void CUploaderDlg::KeepPainting() {
  ServiceWindow();
}

void CUploaderDlg::KeepPaintingFor(int milliseconds) {
  WaitServicingWindow(milliseconds);
}

void CUploaderDlg::UploadSucceeded(const std::string& text, int delaySeconds) {
  StartAutoClose(text, delaySeconds);
}

// The error-list button takes the place of "关闭" and "配置".
void CUploaderDlg::OfferErrorList() {
  ShowDlgItem(IDC_ERROR_LIST, true);
  ShowDlgItem(IDOK, false);
  ShowDlgItem(IDCANCEL, false);
}
