// The upload engine: connecting to server entry 0 of the configuration, and uploading one
// file, one folder tree or several selected paths, with the statistics (UploadStats) and the
// error list (g_strErrorList) it keeps and the texts it shows through an UploadView. It runs
// on the window's thread and blocks while it uploads; the view keeps the window painting.
//
// A folder upload walks the tree in order over the main connection, which creates and enters
// the folders; the files go on up to ConnectionPool::kMaxConnections connections at once,
// each into the absolute remote folder the walk was in. The statistics, the texts and the
// error list (in the walk's order) are those of one connection sending one file at a time.
//
// The steps are public so that the window can run them one by one as its own steps.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ftp/ftp_session.h"
#include "upload/connection_pool.h"
#include "upload/folder_walk.h"
#include "upload/upload_view.h"
#include "upload/walk_ordered_list.h"

class UploadEngine {
 public:
  explicit UploadEngine(UploadView& view);
  UploadEngine(const UploadEngine&) = delete;
  UploadEngine& operator=(const UploadEngine&) = delete;

  // An upload begins: a stop asked for an earlier one no longer counts.
  void Begin();
  // Asks the upload under way to stop (the user's request): the transfer under way ends,
  // the files not yet sent are listed. Called while the upload runs, from the window's round.
  void Stop();

  // Connects and logs in; true when the connection is open. A failure shows the connection
  // failure texts.
  bool OpenConnection();
  // True when the server took the change into the default directory. Nothing is uploaded when
  // it did not: the login folder is no place for the files.
  bool EnterDefaultDirectory();
  void CloseConnection();

  // The file at `path`: its figures and web link on success, its failure text otherwise.
  void UploadFile(const std::string& path);
  // The folder tree at `path`: counted, then recreated in the default directory.
  void RunFolderUpload(const std::string& path);
  // The folder upload's steps.
  void CountFolderTree(const std::string& path);
  void OpenFolderRoot(const std::string& path);
  // Sends every file of the tree and returns once every transfer has ended.
  void UploadFolderTree(const std::string& path);
  // Several paths given at once, in their order, under one connection and one summary.
  void RunSelectionUpload(const std::vector<std::string>& paths);

 private:
  void StartCounting();
  void ShowCountsAndSetBars();
  void CountFolderEntry(const FolderEntry& entry);
  // OpenConnection and EnterDefaultDirectory; false when either failed.
  bool ConnectToDefaultDirectory();
  // Sends the one file with both bars following it; returns PutFile's result.
  int SendFileShowingProgress(const std::string& path, const std::string& name,
                              long long sizeBytes);
  // Creates (or finds) and enters the folder of `path` in the current remote folder; on
  // failure m_strRemoteFolder is left empty.
  void EnterTopFolder(const std::string& path);
  void CountSelection(const std::vector<FolderEntry>& selection);
  std::vector<std::string> UploadSelection(const std::vector<FolderEntry>& selection);
  void UploadSelectedFolder(const FolderEntry& entry);
  // True when files may be sent: the connection is open and in m_strRemoteFolder.
  bool IsInRemoteFolder() const;
  // The walk of a tree, leaving transfers in flight.
  void WalkFolderTree(const std::string& path);
  void UploadFolderEntry(const FolderEntry& entry);
  // Begins sending a file of the walk (listing it when it cannot be sent); returns its place
  // in the error list, or nullopt when it was listed at once.
  std::optional<WalkOrderedList::Place> UploadFolderFile(const FolderEntry& entry);
  void FolderFileEnded(const FolderEntry& entry, WalkOrderedList::Place place,
                       platform::CFtpConnection* connection, const std::string& folder,
                       int result, int localError);
  // Waits for every transfer, then removes what a stop left half on the server.
  void FinishTransfers();
  // The main connection, once it carries no upload (folder commands need it).
  bool MainConnectionReady();
  bool ReadyForSubfolder();
  void EnterSubfolder(const FolderEntry& entry);
  bool EnterRemoteSubfolder(const std::string& name);
  void ListUnreachableFiles(const std::string& path);
  void ListUnsentFile(const std::string& name);
  void ListNotSentEntry(const FolderEntry& entry);
  void AddFailure(const std::string& entry);
  void RemovePartialFile(const std::string& name);
  void ShowFolderSummary(long long seconds);
  // The error-list offer after any failure, else the countdown of `delaySeconds`.
  void ShowSummary(const std::string& text, int delaySeconds);
  // The kilobyte bar: the files uploaded and the bytes of those in flight.
  void ShowUploadProgress();

  UploadView& m_view;
  platform::CInternetSession m_session;
  std::unique_ptr<platform::CFtpConnection> m_pFtpConnection;
  std::optional<platform::CInternetException> m_connectFailure;  // what the last connect threw
  bool m_bStopRequested = false;  // the user asked the upload under way to stop
  ConnectionPool m_pool{m_session, m_pFtpConnection, m_view};
  WalkOrderedList m_errors;  // g_strErrorList, in the walk's order
  // The bytes sent so far of each file in flight, by its place in the error list.
  std::map<WalkOrderedList::Place, long long> m_sending;
  std::set<WalkOrderedList::Place> m_arrived;  // the files that arrived, by place
  struct PartialFile {
    platform::CFtpConnection* connection;
    std::string folder;
    std::string name;
  };
  std::vector<PartialFile> m_partialFiles;  // cut short by a stop, to be removed
  std::vector<FolderIdentity> m_walkedFolders;  // the folders being walked, outermost first
  // The absolute remote path the files of the folder being walked go to; empty when there is
  // none (its files are listed as failed).
  std::string m_strRemoteFolder;
};
