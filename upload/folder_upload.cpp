// The folder upload: counting the tree, connecting once, recreating the folder with all its
// subfolders in the default directory, uploading every file, and the summary with either the
// countdown or the error-list button. Its steps also carry the upload of several selected
// paths (selection_upload.cpp).
//
// Every remote folder is known by its absolute path, and every change of folder is checked:
// a file is stored in the folder it belongs to, or counted and listed as failed. The one
// connection is never opened again once lost; the files left are then listed at once.
#include <algorithm>
#include <climits>
#include <ctime>
#include <memory>
#include <string>

#include "config/uploader_config.h"
#include "upload/folder_walk.h"
#include "upload/upload_engine.h"
#include "upload/upload_stats.h"
#include "upload/upload_texts.h"
#include "upload/window_service.h"

namespace {

constexpr int kCountsShownMs = 1500;     // the counts stay readable before the transfer
constexpr int kFolderRefusedPauseMs = 200;

// The connection can still carry a command.
bool IsOpen(const std::unique_ptr<platform::CFtpConnection>& connection) {
  return connection && connection->IsOpen();
}

// Files may be sent to `folder`: the connection is open and in that folder.
bool IsIn(const std::unique_ptr<platform::CFtpConnection>& connection, const std::string& folder) {
  return IsOpen(connection) && !folder.empty() && connection->GetCurrentDirectory() == folder;
}

// A progress-bar position or limit: kilobytes and counts beyond the bar's range are capped.
int BarValue(long long value) {
  return static_cast<int>(std::clamp<long long>(value, 0, INT_MAX));
}

}  // namespace

void UploadEngine::RunFolderUpload(const std::string& path) {
  StartCounting();
  CountFolderTree(path);
  ShowCountsAndSetBars();
  m_strRemoteFolder.clear();
  OpenFolderRoot(path);
  UploadFolderTree(path);
  ShowFolderSummary(std::time(nullptr) - UploadStats.timeStart);
  CloseConnection();
}

void UploadEngine::StartCounting() {
  UploadStats = UploadStatsRecord();
  g_strErrorList.clear();
  m_errors.Restart();
  m_arrived.clear();
  m_view.ShowStatus(CountingText());
}

// The bars run over the totals counted; the time is taken just before connecting.
void UploadEngine::ShowCountsAndSetBars() {
  m_view.ShowStatus(CountedText(UploadStats));
  m_view.KeepPaintingFor(kCountsShownMs);
  m_view.SetBarRange(UploadBar::kBytes, BarValue(UploadStats.nTotalBytes / 1024));
  m_view.SetBarRange(UploadBar::kFiles, UploadStats.nFiles);
  UploadStats.timeStart = std::time(nullptr);
}

void UploadEngine::CountFolderTree(const std::string& path) {
  VisitFolder(path, m_walkedFolders, [this](const FolderEntry& entry) { CountFolderEntry(entry); });
}

// What cannot be read counts as a file that does not arrive.
void UploadEngine::CountFolderEntry(const FolderEntry& entry) {
  if (entry.isFolder) {
    ++UploadStats.nFolders;
    CountFolderTree(entry.path);
  } else {
    ++UploadStats.nFiles;
    UploadStats.nTotalBytes += std::max(entry.size, 0LL);
  }
}

void UploadEngine::OpenFolderRoot(const std::string& path) {
  if (ConnectToDefaultDirectory()) EnterTopFolder(path);
}

// Nothing goes anywhere when the default directory cannot be entered: the login folder is no
// place for the files. Nor when the user stopped the upload while the counts were shown.
bool UploadEngine::ConnectToDefaultDirectory() {
  if (m_bStopRequested) return false;
  if (!OpenConnection()) {
    if (m_connectFailure) {
      AddFailure(ConnectEntry(platform::ConnectFailureOf(*m_connectFailure),
                              m_connectFailure->m_strMessage));
    }
    return false;
  }
  return EnterDefaultDirectory();
}

// A top folder that exists already (or cannot be made) is entered all the same. Only one that
// cannot be entered either is a failure: its files are then listed, and nothing goes into the
// folder it was to be made in.
void UploadEngine::EnterTopFolder(const std::string& path) {
  m_strRemoteFolder.clear();
  const std::string name = NameOfPath(path);
  if (!m_pFtpConnection->CreateDirectory(name)) m_view.ShowStatus(CreateFolderFailedText(name));
  if (!EnterRemoteSubfolder(name) && IsOpen(m_pFtpConnection)) {
    AddFailure(CreateFolderEntry(name));
  }
}

void UploadEngine::UploadFolderTree(const std::string& path) {
  WalkFolderTree(path);
  FinishTransfers();
}

void UploadEngine::WalkFolderTree(const std::string& path) {
  VisitFolder(path, m_walkedFolders,
              [this](const FolderEntry& entry) { UploadFolderEntry(entry); });
}

// Folder commands wait for the main connection; a lost one is replaced by an extra one that
// moves to the folder being walked.
bool UploadEngine::MainConnectionReady() {
  return m_pool.MainReady(m_strRemoteFolder);
}

// A subfolder may be created and entered: the user has not stopped the upload (also not while
// the main connection was awaited) and the main connection is in the folder being walked.
bool UploadEngine::ReadyForSubfolder() {
  return !m_bStopRequested && MainConnectionReady() && !m_bStopRequested && IsInRemoteFolder();
}

// What the walk does not send is a failure of its own, with or without a connection. A
// subfolder is created and entered only from the folder it belongs to; without a connection,
// or away from that folder, its files are listed.
void UploadEngine::UploadFolderEntry(const FolderEntry& entry) {
  if (entry.notSent != NotSent::kNo) {
    ListNotSentEntry(entry);
  } else if (!entry.isFolder) {
    UploadFolderFile(entry);
  } else if (ReadyForSubfolder()) {
    EnterSubfolder(entry);
  } else {
    ListUnreachableFiles(entry.path);
  }
}

// A subfolder that cannot be created (it exists, or is refused) is entered all the same; one
// that cannot be entered keeps its files out of the wrong folder, each listed as failed. The
// way back goes to the parent's absolute path: should the server refuse it, the parent's
// later entries find the connection elsewhere and are listed rather than stored there.
void UploadEngine::EnterSubfolder(const FolderEntry& entry) {
  if (!m_pFtpConnection->CreateDirectory(entry.name) && IsOpen(m_pFtpConnection)) {
    const std::string text = CreateFolderEntry(entry.name);
    m_view.ShowStatus(text);
    AddFailure(text);
    m_view.KeepPaintingFor(kFolderRefusedPauseMs);
  }
  const std::string parent = m_strRemoteFolder;
  if (!EnterRemoteSubfolder(entry.name)) {
    ListUnreachableFiles(entry.path);
    return;
  }
  WalkFolderTree(entry.path);
  m_strRemoteFolder = parent;
  if (MainConnectionReady()) m_pFtpConnection->SetCurrentDirectory(parent);
}

bool UploadEngine::IsInRemoteFolder() const {
  return IsIn(m_pFtpConnection, m_strRemoteFolder);
}

// Enters `name` in the current remote folder; on success it is the folder files go to.
bool UploadEngine::EnterRemoteSubfolder(const std::string& name) {
  // An empty name would leave the connection where it is.
  if (name.empty() || !m_pFtpConnection->SetCurrentDirectory(name)) return false;
  m_strRemoteFolder = m_pFtpConnection->GetCurrentDirectory();
  return true;
}

void UploadEngine::ListUnreachableFiles(const std::string& path) {
  VisitFolder(path, m_walkedFolders, [this](const FolderEntry& entry) {
    if (entry.notSent != NotSent::kNo) {
      ListNotSentEntry(entry);
    } else if (entry.isFolder) {
      ListUnreachableFiles(entry.path);
    } else {
      ListUnsentFile(entry.name);
    }
  });
}

// An entry the walk does not send (unreadable, a link) is listed with its own reason.
void UploadEngine::ListNotSentEntry(const FolderEntry& entry) {
  const std::string text = NotSentEntry(entry.notSent, entry.path, entry.error);
  m_view.ShowStatus(text);
  AddFailure(text);
}

// A file that cannot be sent: met after the user stopped the upload, without a connection, or
// with no folder to go to. Its text is painted at the window's pace, so that the thousands of
// files left after a stop or a lost connection are listed at once.
void UploadEngine::ListUnsentFile(const std::string& name) {
  const bool open = m_pool.AnyOpen();
  const std::string entry = m_bStopRequested ? StoppedEntry(name)
                            : open           ? FileFailedEntry(name)
                                             : ConnectionExpiredEntry();
  m_view.PutStatus(m_bStopRequested || open ? entry : ConnectionExpiredText());
  AddFailure(entry);
  WindowService(m_view).Tick();
}

// The file goes on the first idle connection, into the folder the walk is in, and ends while
// the walk goes on (FolderFileEnded). A main connection lost on the way is replaced first.
std::optional<WalkOrderedList::Place> UploadEngine::UploadFolderFile(const FolderEntry& entry) {
  if (!m_bStopRequested && !IsOpen(m_pFtpConnection)) MainConnectionReady();
  platform::CFtpConnection* connection = nullptr;
  if (!m_bStopRequested && IsIn(m_pFtpConnection, m_strRemoteFolder)) {
    connection = m_pool.IdleConnection();
  }
  if (connection == nullptr || m_bStopRequested) {
    ListUnsentFile(entry.name);
    return std::nullopt;
  }
  const WalkOrderedList::Place place = m_errors.Reserve();
  m_sending[place] = 0;
  // A file's texts are painted with its progress: painting both texts of every file at once
  // took a third of the time of a folder of small files.
  m_view.PutStatus(FolderFileUploadingText(entry.name));
  WindowService(m_view).Tick();
  const std::string folder = m_strRemoteFolder;
  connection->BeginPutFile(
      m_pool.Transfers(), entry.path, folder, entry.name,
      [this, place](long long sent, long long) {
        m_sending[place] = sent;
        ShowUploadProgress();
        WindowService(m_view).Tick();
      },
      [this, entry, place, connection, folder](int result, int localError) {
        FolderFileEnded(entry, place, connection, folder, result, localError);
      });
  return place;
}

void UploadEngine::FolderFileEnded(const FolderEntry& entry, WalkOrderedList::Place place,
                                   platform::CFtpConnection* connection,
                                   const std::string& folder, int result, int localError) {
  m_sending.erase(place);
  if (result == 1) {
    ++UploadStats.nSucceeded;
    UploadStats.nUploadedBytes += std::max(FileSizeOf(entry.path), 0LL);
    m_arrived.insert(place);
    m_errors.Settle(place, {});
    ShowUploadProgress();
    m_view.SetBarPos(UploadBar::kFiles, UploadStats.nSucceeded);
    m_view.PutStatus(FolderFileUploadedText(entry.name));
    return;
  }
  if (m_bStopRequested) m_partialFiles.push_back({connection, folder, entry.name});
  const std::string text =
      m_bStopRequested ? StoppedEntry(entry.name) : FileFailedEntry(entry.name, localError);
  m_view.PutStatus(text);
  ++UploadStats.nFailed;
  m_errors.Settle(place, text);
}

// A file the user stopped is not left half on the server, where its connection still allows
// it (a server that stalled has lost it, and keeps what it got).
void UploadEngine::FinishTransfers() {
  m_pool.WaitForAll();
  for (const PartialFile& file : m_partialFiles) {
    if (!file.connection->IsOpen() || !file.connection->SetCurrentDirectory(file.folder)) continue;
    file.connection->DeleteFile(file.name);
  }
  m_partialFiles.clear();
}

// The kilobyte bar follows the bytes of the files being sent, not only finished files.
void UploadEngine::ShowUploadProgress() {
  long long bytes = UploadStats.nUploadedBytes;
  for (const auto& [place, sent] : m_sending) bytes += sent;
  m_view.SetBarPos(UploadBar::kBytes, BarValue(bytes / 1024));
}

void UploadEngine::ShowFolderSummary(long long seconds) {
  ShowSummary(FolderSummaryText(UploadStats, seconds), UploaderConfig.FolderFinishDelayTime);
}
