// The status, summary and error-list texts of the uploads, built in the active code page
// from the program's UTF-8 texts and the names as held. Sizes are shown in kilobytes of
// 1,024 bytes, truncated; rates are bytes / (seconds x 1,024); 0 seconds shows "比闪电都快".
#pragma once

#include <string>

#include "platform/ftp/ftp_session.h"
#include "upload/folder_walk.h"
#include "upload/upload_stats.h"

// Connection failures, set one after the other when a connect fails.
std::string ConnectFailedText();
std::string NoConnectionText();

// The file upload: under way, succeeded (with its figures and whether its link went to the
// clipboard), failed.
std::string FileUploadingText(const std::string& name);
std::string FileUploadedText(const std::string& name, long long sizeBytes, long long seconds,
                             bool linkCopied);
// The line the uploaded file's text ends with: whether its link (or the links of several
// selected files) went to the clipboard.
std::string LinkCopiedLine(bool linkCopied);
// `localError`: the errno of a failure on this side, shown on a line of its own; 0 for none.
std::string FileFailedText(const std::string& name, int localError = 0);

// The folder upload's texts.
std::string CountingText();
std::string CountedText(const UploadStatsRecord& stats);
std::string FolderFileUploadingText(const std::string& name);
std::string FolderFileUploadedText(const std::string& name);
// Error-list entry of a failed connect; a TLS failure adds what failed, with the client
// library's reason, on a line of its own.
std::string ConnectEntry(platform::ConnectFailure kind = platform::ConnectFailure::kOther,
                         const std::string& reason = {});
std::string CreateFolderFailedText(const std::string& name);  // status text of the top folder
std::string CreateFolderEntry(const std::string& name);       // status text and entry
// Status text and entry; `localError` as for FileFailedText.
std::string FileFailedEntry(const std::string& name, int localError = 0);
// Status text and entry of what the walk lists instead of sending (`why` is not kNo), naming
// its path; `error` is the reason of an unreadable entry.
std::string NotSentEntry(NotSent why, const std::string& path, int error);
std::string ConnectionExpiredText();
std::string ConnectionExpiredEntry();
// An upload the user stopped: the status while it stops, and the entry of each file not sent.
std::string StoppingText();
std::string StoppedEntry(const std::string& name);
std::string FolderSummaryText(const UploadStatsRecord& stats, long long seconds);

// The error-list window's header and, when every counted file was uploaded, closing note.
std::string ErrorListHeader();
std::string ErrorListClosingNote(int failures);
