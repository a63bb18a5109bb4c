// The counters of a folder upload and its list of failures, kept after the upload for the
// error-list window.
#pragma once

#include <ctime>
#include <string>

struct UploadStatsRecord {
  int nFailed = 0;     // failures; each has one entry in g_strErrorList
  int nSucceeded = 0;  // files uploaded
  int nFolders = 1;    // folders counted, the top folder included
  int nFiles = 0;      // files counted
  // Byte totals are 64-bit: trees of 2 GiB and more are counted and shown right.
  long long nTotalBytes = 0;     // sizes of the files counted
  long long nUploadedBytes = 0;  // sizes of the files uploaded
  std::time_t timeStart = 0;     // whole seconds, taken just before connecting
};

extern UploadStatsRecord UploadStats;
// The failures in the order they happened, in the active code page.
extern std::string g_strErrorList;
