/*
 * Turns statement text into a finished run: compiled to a memory stream, loaded into a new parser,
 * executed and handed to the caller.
 */
#include "support/run_statement.h"

#include "core/streams.h"
#include "script/params/compiler.h"

namespace orvi::test {

std::unique_ptr<TOrviParser> RunStatement(const std::string& text) {
  TBuildOrviParser compiler;
  compiler.Compile(text);
  TMemoryStream stream;
  compiler.SaveToStream(stream);
  // Loading reads from the current position, which saving has moved past the data.
  stream.SetPosition(0);
  auto parser = std::make_unique<TOrviParser>();
  parser->LoadFromStream(stream);
  parser->Execute();
  return parser;
}

}  // namespace orvi::test
