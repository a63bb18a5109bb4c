// The program's string table.
#pragma once

// The UTF-8 text of string table entry `id`, or nullptr when there is none.
const char* LoadResourceString(int id);
