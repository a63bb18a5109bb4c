// The folder upload's process-wide counters and failure list.
#include "upload/upload_stats.h"

UploadStatsRecord UploadStats;
std::string g_strErrorList;
