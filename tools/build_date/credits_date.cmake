# Writes the source that holds the credits' build date (cmake -P, run by the build):
#   cmake -DEPOCH_FILE=<file> -DOUTPUT=<credits_date.cpp> -P credits_date.cmake
# The date and time of this build in the compiler's __DATE__ and __TIME__ forms. The
# SOURCE_DATE_EPOCH that the configure step saw (EPOCH_FILE, empty when none) fixes them, as
# that of this step's environment does; otherwise they are the clock's.
file(READ "${EPOCH_FILE}" epoch)
string(STRIP "${epoch}" epoch)
if(NOT epoch STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
string(TIMESTAMP date "%b %d %Y")
string(TIMESTAMP time "%H:%M:%S")
file(WRITE "${OUTPUT}"
  "// The date and time of this build as the credits show them, written by the build\n"
  "// (tools/build_date/credits_date.cmake).\n"
  "#include \"scenes/scene13.h\"\n"
  "\n"
  "const char CREDITS_BUILD_DATE[] = \"${date}\";\n"
  "const char CREDITS_BUILD_TIME[] = \"${time}\";\n")
