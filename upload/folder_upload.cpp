// The folder upload: counting the tree, connecting once, recreating the folder with all its
// subfolders in the default directory, uploading every file, and the summary with either the
// countdown or the error-list button.
#include <algorithm>
#include <climits>
#include <ctime>
#include <string>

#include "app/uploader_app.h"
#include "app/uploader_dlg.h"
#include "config/uploader_config.h"
#include "res/resource.h"
#include "upload/folder_walk.h"
#include "upload/upload_stats.h"
#include "upload/upload_texts.h"
#include "upload/window_service.h"

namespace {

constexpr int kCountsShownMs = 1500;     // the counts stay readable before the transfer
constexpr int kFolderRefusedPauseMs = 200;

// Every failure has exactly one entry in the list.
void AddFailure(const std::string& entry) {
  ++UploadStats.nFailed;
  g_strErrorList += entry;
}

// A progress-bar position or limit: kilobytes and counts beyond the bar's range are capped.
int BarValue(long long value) {
  return static_cast<int>(std::clamp<long long>(value, 0, INT_MAX));
}

}  // namespace

void CUploaderDlg::RunFolderUpload() {
  UploadStats = UploadStatsRecord();
  g_strErrorList.clear();
  SetStatusText(CountingText());
  CountFolderTree(g_strUploadPath);
  SetStatusText(CountedText(UploadStats));
  WaitServicingWindow(kCountsShownMs);
  m_progressSize.SetRange32(0, BarValue(UploadStats.nTotalBytes / 1024));
  m_progressSize.SetPos(0);
  m_progressFiles.SetRange32(0, UploadStats.nFiles);
  m_progressFiles.SetPos(0);
  UploadStats.timeStart = std::time(nullptr);
  OpenFolderRoot(g_strUploadPath);
  UploadFolderTree(g_strUploadPath);
  ShowFolderSummary(std::time(nullptr) - UploadStats.timeStart);
  CloseConnection();
}

void CUploaderDlg::CountFolderTree(const std::string& path) {
  VisitFolder(path, m_walkedFolders, [this](const FolderEntry& entry) {
    if (entry.isFolder) {
      ++UploadStats.nFolders;
      CountFolderTree(entry.path);
    } else {
      ++UploadStats.nFiles;
      UploadStats.nTotalBytes += std::max(entry.size, 0LL);
    }
  });
}

// A top folder that exists already (or cannot be made) is not entered: its contents then go
// into the default directory itself.
void CUploaderDlg::OpenFolderRoot(const std::string& path) {
  if (!OpenConnection()) {
    if (m_bConnectRaised) AddFailure(ConnectEntry());
    return;
  }
  const std::string name = NameOfPath(path);
  if (m_pFtpConnection->CreateDirectory(name)) {
    m_pFtpConnection->SetCurrentDirectory(name);
  } else {
    SetStatusText(CreateFolderFailedText(name));
  }
}

void CUploaderDlg::UploadFolderTree(const std::string& path) {
  VisitFolder(path, m_walkedFolders,
              [this](const FolderEntry& entry) { UploadFolderEntry(entry); });
}

// What the walk does not send is a failure of its own, with or without a connection.
void CUploaderDlg::UploadFolderEntry(const FolderEntry& entry) {
  if (entry.notSent != NotSent::kNo) {
    const std::string text = NotSentEntry(entry.notSent, entry.path, entry.error);
    SetStatusText(text);
    AddFailure(text);
  } else if (!entry.isFolder) {
    UploadFolderFile(entry);
  } else if (!m_pFtpConnection) {
    UploadFolderTree(entry.path);  // its files are listed as met without a connection
  } else {
    EnterSubfolder(entry);
  }
}

// A subfolder that cannot be created (it exists, or is refused) is entered all the same.
// Only a folder actually entered is left again with "..": a folder that could not be entered
// keeps its files out of the wrong directory, and each of them is listed as failed.
void CUploaderDlg::EnterSubfolder(const FolderEntry& entry) {
  if (!m_pFtpConnection->CreateDirectory(entry.name)) {
    const std::string text = CreateFolderEntry(entry.name);
    SetStatusText(text);
    AddFailure(text);
    WaitServicingWindow(kFolderRefusedPauseMs);
  }
  if (!m_pFtpConnection->SetCurrentDirectory(entry.name)) {
    ListUnreachableFiles(entry.path);
    return;
  }
  UploadFolderTree(entry.path);
  m_pFtpConnection->SetCurrentDirectory("..");
}

void CUploaderDlg::ListUnreachableFiles(const std::string& path) {
  VisitFolder(path, m_walkedFolders, [this](const FolderEntry& entry) {
    if (entry.isFolder) {
      ListUnreachableFiles(entry.path);
    } else {
      AddFailure(FileFailedEntry(entry.name));
    }
  });
}

void CUploaderDlg::UploadFolderFile(const FolderEntry& entry) {
  if (!m_pFtpConnection) {
    SetStatusText(ConnectionExpiredText());
    AddFailure(ConnectionExpiredEntry());
    return;
  }
  // A file's texts are painted with its progress: painting both texts of every file at once
  // took a third of the time of a folder of small files.
  WindowService service(*this);
  SetDlgItemText(IDC_STATUS, FolderFileUploadingText(entry.name));
  service.Tick();
  const int result = m_pFtpConnection->PutFile(
      entry.path, entry.name, [this, &service](long long sent, long long) {
        ShowUploadProgress(sent);
        service.Tick();
      });
  if (result != 1) {
    const std::string text = FileFailedEntry(entry.name, m_pFtpConnection->LastLocalError());
    SetStatusText(text);
    AddFailure(text);
    return;
  }
  ++UploadStats.nSucceeded;
  UploadStats.nUploadedBytes += std::max(FileSizeOf(entry.path), 0LL);
  ShowUploadProgress(0);
  m_progressFiles.SetPos(UploadStats.nSucceeded);
  SetDlgItemText(IDC_STATUS, FolderFileUploadedText(entry.name));
  service.Tick();
}

// The kilobyte bar follows the bytes of the file being sent, not only finished files.
void CUploaderDlg::ShowUploadProgress(long long sentOfCurrentFile) {
  m_progressSize.SetPos(BarValue((UploadStats.nUploadedBytes + sentOfCurrentFile) / 1024));
}

void CUploaderDlg::ShowFolderSummary(long long seconds) {
  const std::string text = FolderSummaryText(UploadStats, seconds);
  SetStatusText(text);
  if (UploadStats.nFailed != 0) {
    ShowDlgItem(IDC_ERROR_LIST, true);
    ShowDlgItem(IDOK, false);
    ShowDlgItem(IDCANCEL, false);
  } else {
    StartAutoClose(text, UploaderConfig.FolderFinishDelayTime);
  }
}
