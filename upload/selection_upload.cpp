// The upload of several paths given at once (a file manager's selection): everything counted
// first, one connection, each path in the order given sent by the folder upload's own steps
// (a folder as its top folder, a file as one of its files), one summary over all of them, and
// the links of the selected files that arrived on the clipboard, one per line.
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "config/uploader_config.h"
#include "platform/dialog/clipboard.h"
#include "upload/file_link.h"
#include "upload/folder_walk.h"
#include "upload/upload_engine.h"
#include "upload/upload_stats.h"
#include "upload/upload_texts.h"

namespace {

// Puts the links on the clipboard, one per line, and returns the line the summary ends with;
// none when no selected file arrived (the clipboard is then left as it was).
std::string CopyLinks(const std::vector<std::string>& links) {
  if (links.empty()) return {};
  std::string text = links.front();
  for (std::size_t i = 1; i < links.size(); ++i) text += "\n" + links[i];
  return LinkCopiedLine(platform::SetClipboardText(text));
}

}  // namespace

// A selection of files only closes as a file upload does; one with a folder as a folder
// upload does.
void UploadEngine::RunSelectionUpload(const std::vector<std::string>& paths) {
  std::vector<FolderEntry> selection;
  for (const std::string& path : paths) selection.push_back(SelectedEntry(path));
  CountSelection(selection);
  m_strRemoteFolder.clear();
  if (ConnectToDefaultDirectory()) m_strRemoteFolder = m_pFtpConnection->GetCurrentDirectory();
  const std::string linkLine = CopyLinks(UploadSelection(selection));
  const long long seconds = std::time(nullptr) - UploadStats.timeStart;
  const bool onlyFiles = std::none_of(selection.begin(), selection.end(),
                                      [](const FolderEntry& entry) { return entry.isFolder; });
  ShowSummary(
      FolderSummaryText(UploadStats, seconds) + linkLine,
      onlyFiles ? UploaderConfig.FileFinishDelayTime : UploaderConfig.FolderFinishDelayTime);
  CloseConnection();
}

// Each selected folder counts as the folder upload counts its tree, itself included; each
// file, and each path that cannot be read, as one file.
void UploadEngine::CountSelection(const std::vector<FolderEntry>& selection) {
  StartCounting();
  UploadStats.nFolders = 0;  // no top folder but the selected ones
  for (const FolderEntry& entry : selection) CountFolderEntry(entry);
  ShowCountsAndSetBars();
}

// Returns the web links of the selected files that arrived, in order. Files inside selected
// folders get none, as a folder upload gives none.
std::vector<std::string> UploadEngine::UploadSelection(const std::vector<FolderEntry>& selection) {
  std::vector<std::pair<std::string, WalkOrderedList::Place>> sentFiles;
  for (const FolderEntry& entry : selection) {
    if (entry.isFolder) {
      UploadSelectedFolder(entry);
    } else if (entry.notSent != NotSent::kNo) {
      ListNotSentEntry(entry);
    } else if (const auto place = UploadFolderFile(entry)) {
      sentFiles.emplace_back(entry.name, *place);
    }
  }
  FinishTransfers();
  const ServerEntry& server = UploaderConfig.servers[0];
  std::vector<std::string> links;
  for (const auto& [name, place] : sentFiles) {
    if (m_arrived.contains(place)) {
      links.push_back(FileLink(server.HTTPAddr, server.DefaultDirectory, name));
    }
  }
  return links;
}

// A folder that can be reached is recreated in the default directory as the folder upload
// recreates its top folder, and the upload then goes back to the default directory's absolute
// path. Should the server refuse the way back, the paths after it are listed rather than
// stored elsewhere. After the user stopped the upload, or without a folder to go to, its
// files are listed as the folder upload lists a folder's entries.
void UploadEngine::UploadSelectedFolder(const FolderEntry& entry) {
  if (!ReadyForSubfolder()) {
    ListUnreachableFiles(entry.path);
    return;
  }
  const std::string defaultFolder = m_strRemoteFolder;
  EnterTopFolder(entry.path);
  WalkFolderTree(entry.path);
  m_strRemoteFolder = defaultFolder;
  if (!MainConnectionReady() || !m_pFtpConnection->SetCurrentDirectory(defaultFolder)) {
    m_strRemoteFolder.clear();
  }
}
