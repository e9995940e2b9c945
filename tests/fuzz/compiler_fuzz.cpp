// Arbitrary text into the compiler, and, when it compiles, into the evaluator.

#include <cstdint>
#include <string>

#include "core/errors.h"
#include "script/params/compiler.h"
#include "script/params/parser.h"
#include "script/params/vartable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  orvi::TBuildOrviParser compiler;
  orvi::TMemoryStream stream;
  try {
    compiler.Compile(text);
    compiler.SaveToStream(stream);
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  // A new table for each input that compiles keeps variables set by one expression from reaching
  // the next.
  orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
  // Loading must start at the first byte, not where saving stopped.
  stream.SetPosition(0);
  try {
    // Declared inside the try block, the parser is destroyed before the table is reset below.
    orvi::TOrviParser parser;
    parser.LoadFromStream(stream);
    parser.Execute();
  } catch (const orvi::EOrviError&) {
  }
  orvi::ParamMan.reset();
  return 0;
}
