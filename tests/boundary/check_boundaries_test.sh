#!/usr/bin/env bash
# Plants violations in a scratch tree and checks that the boundary check reports each one, with
# what to use instead, and that look-alikes pass.
set -u
check="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# expect_violation LAYER CODE EXPECTED-TEXT
expect_violation() {
  rm -rf "$scratch/src"
  mkdir -p "$scratch/src/$1"
  printf '%s\n' "$2" > "$scratch/src/$1/planted.cpp"
  out=$("$check" "$scratch" 2>&1)
  rc=$?
  if [ $rc -ne 1 ] || ! grep -qF -- "$3" <<<"$out"; then
    echo "FAIL: [$1] $2: expected exit 1 and '$3', got exit $rc:"
    echo "$out"
    failures=$((failures + 1))
  fi
}

expect_violation core '#include <unistd.h>' 'call an interface of src/platform instead'
expect_violation core '#include <sys/stat.h>' 'an operating-system header'
expect_violation graphics '#include <SDL2/SDL.h>' 'draw, read input and play sound through src/platform'
expect_violation text '#include <ft2build.h>' 'render glyphs through the platform font interface'
expect_violation text '#include <fontconfig/fontconfig.h>' 'find fonts through the platform font interface'
expect_violation host '#include <gtk/gtk.h>' 'show dialogs through the platform dialog interface'
expect_violation scene '#include <curl/curl.h>' 'fetch through the platform HTTP interface'
expect_violation script '#include <fstream>' 'open files, take the time and start threads through src/platform'
expect_violation core 'void f() { FILE* f = fopen("x", "rb"); }' 'calls fopen(), file access'
expect_violation core 'const char* h = std::getenv("HOME");' 'take settings and folders from the platform layer'
expect_violation script 'int r = system("ls");' 'argument vector, never a shell'
expect_violation core 'const char* home() { return getenv("HOME"); }' 'calls getenv()'
expect_violation script 'auto p = ::popen("ls", "r");' 'calls popen()'
expect_violation host 'void quit() { exit(1); }' 'raise an EOrviError and let the host stop'
expect_violation scene 'long now = time(nullptr);' 'take the time from the platform clock'
expect_violation scene 'auto t = std::chrono::steady_clock::now();' 'uses steady_clock'
expect_violation core 'std::ifstream in(name);' 'uses ifstream'
expect_violation core '/* a comment */ int x = 1; /* spanning
lines */ void g() { abort(); }' 'planted.cpp:2: calls abort()'

# Look-alikes that are fine: members, other names, comments and strings.
rm -rf "$scratch/src"
mkdir -p "$scratch/src/core" "$scratch/src/platform"
cat > "$scratch/src/core/clean.cpp" <<'CPP'
#include <cstdio>
#include <string>
#include "core/time.h"
// A comment may say fopen(, exit( or system( freely.
/* and so may a block: getenv("X") */
int SetTime(int t);
int GetTime();
struct Clock { int time(); void exit(); };
void f(Clock& c, Clock* p) {
  c.time(); p->exit(); SetTime(GetTime());
  const char* s = "fopen(\"x\") system(1) #include <unistd.h>";
  const char* r = R"(time(0) exit(2))";
  char q = '"'; int million = 1'000'000; (void)s; (void)r; (void)q; (void)million;
  std::snprintf(nullptr, 0, "%s:ファイルがありません", "x");
}
namespace orvi { void Foo::system(); }
CPP
# The platform layer may do what engine code may not.
printf '#include <unistd.h>\nvoid g() { exit(0); }\n' > "$scratch/src/platform/ok.cpp"
out=$("$check" "$scratch" 2>&1)
if [ $? -ne 0 ]; then
  echo "FAIL: look-alikes were reported:"
  echo "$out"
  failures=$((failures + 1))
fi

if [ $failures -ne 0 ]; then
  echo "$failures boundary check case(s) failed"
  exit 1
fi
echo "boundary check: every planted violation was found"
