// The upload engine: connecting to server entry 0 of the configuration, and uploading one
// file, one folder tree or several selected paths, with the statistics (UploadStats) and the
// error list (g_strErrorList) it keeps and the texts it shows through an UploadView. It runs
// on the window's thread and blocks while it uploads; the view keeps the window painting.
//
// The steps are public so that the window can run them one by one as its own steps.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ftp/ftp_session.h"
#include "upload/folder_walk.h"
#include "upload/upload_view.h"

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
  void UploadSelectedEntry(const FolderEntry& entry);
  // True when files may be sent: the connection is open and in m_strRemoteFolder.
  bool IsInRemoteFolder() const;
  void UploadFolderEntry(const FolderEntry& entry);
  void UploadFolderFile(const FolderEntry& entry);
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
  void ShowUploadProgress(long long sentOfCurrentFile);

  UploadView& m_view;
  platform::CInternetSession m_session;
  std::unique_ptr<platform::CFtpConnection> m_pFtpConnection;
  std::optional<platform::CInternetException> m_connectFailure;  // what the last connect threw
  bool m_bStopRequested = false;  // the user asked the upload under way to stop
  std::vector<FolderIdentity> m_walkedFolders;  // the folders being walked, outermost first
  // The absolute remote path the files of the folder being walked go to; empty when there is
  // none (its files are listed as failed).
  std::string m_strRemoteFolder;
};
