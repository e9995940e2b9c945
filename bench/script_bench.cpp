// The script engine's hot path, the same work three ways in one process: the interpreter running
// a page with a While loop over a million steps, the same expressions run directly through the
// evaluator, and Lua 5.4 running the same loop. After the table, each loop's time as a multiple
// of Lua's. Also the compiler over texts of 1 to 8 KB, whose time per byte stays flat.
//
// The loop: i from 0 while i < 1,000,000, s = s + i * i % 7 each step, and a one-character ++
// onto a string every 1,000 steps.

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdint>
#include <iomanip>
#include <map>
#include <memory>
#include <string>

#include "host/hostglobals.h"
#include "rate_reporter.h"
#include "script/interp/callman.h"
#include "script/params/compiler.h"
#include "script/params/parser.h"
#include "script/params/vartable.h"
#include "support/script_world.h"
#include "support/script_writer.h"

namespace {

using namespace orvi;

constexpr std::int32_t kLoops = 1000000;
// WhileInit, then per step While, Calc, If and WhileLoop, the ++ every 1,000 steps, and the last
// While that ends the loop.
constexpr std::int64_t kPageSteps = 1 + 4LL * kLoops + kLoops / 1000 + 1;

// The loop's sum with the engine's 32-bit wrapping products and sums, and with Lua's 64-bit ones.
std::int32_t EngineSum() {
  std::uint32_t s = 0;
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kLoops); ++i)
    s += static_cast<std::uint32_t>(static_cast<std::int32_t>(i * i) % 7);
  return static_cast<std::int32_t>(s);
}
std::int64_t LuaSum() {
  std::int64_t s = 0;
  for (std::int64_t i = 0; i < kLoops; ++i) s += i * i % 7;
  return s;
}

void Finish(benchmark::State& state, bool ok) {
  if (!ok) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * kLoops);
}

void Declare() {
  ParamMan->AddNamedVariable(PT_INT, "i");
  ParamMan->AddNamedVariable(PT_INT, "s");
  ParamMan->AddNamedVariable(PT_STR, "t");
}

void Reset() {
  ParamMan->FindVariableItem("s")->Value->SetInt(0);
  ParamMan->FindVariableItem("t")->Value->SetStr("");
}

bool EngineResult() {
  return ParamMan->FindVariableItem("s")->Value->GetInt() == EngineSum() &&
         ParamMan->FindVariableItem("t")->Value->GetStr() == std::string(kLoops / 1000, 'x');
}

void BM_PageWhileLoop(benchmark::State& state) {
  test::TScriptWorld w;
  test::TScriptWriter p("main.qsb");
  p.WhileInit("i = 0");               // 0
  p.While("i < 1000000", 6);          // 1
  p.At(1).Calc("s = s + i * i % 7");  // 2
  p.If("i % 1000 == 0");              // 3
  p.At(2).Calc("t = t ++ \"x\"");     // 4
  p.At(0).WhileLoop("i = i + 1", 1);  // 5
  w.Write(p);
  OrviLogWrite = nullptr;  // the player traces only when the log library is there
  Declare();
  bool ok = true;
  std::int64_t frames = 0;
  for (auto _ : state) {
    Reset();
    w.Calls->StartPage("main.qsb");
    while (w.Calls->Pc < w.Calls->CurrentPage()->Commands.Count() && !StopFlag) {
      w.Frames(1);
      ++frames;
    }
    ok = ok && !StopFlag && EngineResult();
  }
  Finish(state, ok);
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(kPageSteps) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PageWhileLoop)->Unit(benchmark::kMillisecond);

// One expression, compiled once, as a page holds it.
class TExpression {
 public:
  explicit TExpression(const std::string& text) {
    TBuildOrviParser compiler;
    compiler.Compile(text);
    TMemoryStream stream;
    compiler.SaveToStream(stream);
    stream.SetPosition(0);
    m_parser.LoadFromStream(stream);
  }
  void Run() { m_parser.Execute(); }
  bool Holds() {
    m_parser.Execute();
    return m_parser.Result && m_parser.Result->GetFlag();
  }

 private:
  TOrviParser m_parser;
};

void BM_EvaluatorWhileLoop(benchmark::State& state) {
  ResetHostGlobals();
  ParamMan = std::make_unique<TParamCollection>();
  Declare();
  TExpression init("i = 0"), condition("i < 1000000"), sum("s = s + i * i % 7"),
      every("i % 1000 == 0"), append("t = t ++ \"x\""), next("i = i + 1");
  bool ok = true;
  for (auto _ : state) {
    Reset();
    init.Run();
    while (condition.Holds()) {
      sum.Run();
      if (every.Holds()) append.Run();
      next.Run();
    }
    ok = ok && EngineResult();
  }
  Finish(state, ok);
  ParamMan.reset();
}
BENCHMARK(BM_EvaluatorWhileLoop)->Unit(benchmark::kMillisecond);

// The loop in Lua, compiled once. With globals, the variables are looked up by name in a table,
// as the script's are; with locals, Lua keeps them in registers.
void LuaWhileLoop(benchmark::State& state, const char* chunk) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  if (luaL_loadstring(lua, chunk) != LUA_OK) {
    state.SkipWithError(lua_tostring(lua, -1));
    lua_close(lua);
    return;
  }
  bool ok = true;
  for (auto _ : state) {
    lua_pushvalue(lua, -1);
    if (lua_pcall(lua, 0, 2, 0) != LUA_OK) {
      ok = false;
      lua_pop(lua, 1);
      continue;
    }
    ok = ok && lua_tointeger(lua, -2) == LuaSum() && lua_rawlen(lua, -1) == kLoops / 1000;
    lua_pop(lua, 2);
  }
  Finish(state, ok);
  lua_close(lua);
}

void BM_LuaWhileLoop(benchmark::State& state) {
  LuaWhileLoop(state,
               "s = 0; t = ''; i = 0\n"
               "while i < 1000000 do\n"
               "  s = s + i * i % 7\n"
               "  if i % 1000 == 0 then t = t .. 'x' end\n"
               "  i = i + 1\n"
               "end\n"
               "return s, t\n");
}
BENCHMARK(BM_LuaWhileLoop)->Unit(benchmark::kMillisecond);

void BM_LuaLocalsWhileLoop(benchmark::State& state) {
  LuaWhileLoop(state,
               "local s, t, i = 0, '', 0\n"
               "while i < 1000000 do\n"
               "  s = s + i * i % 7\n"
               "  if i % 1000 == 0 then t = t .. 'x' end\n"
               "  i = i + 1\n"
               "end\n"
               "return s, t\n");
}
BENCHMARK(BM_LuaLocalsWhileLoop)->Unit(benchmark::kMillisecond);

// The compiler over "f(1)+f(1)+...+1" of the given length: a Calc or a message's VAR tag compiles
// at run time, inside a frame.
void BM_CompileCalls(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0)) - 2;
  std::string text;
  while (text.size() + 5 < length) text += "f(1)+";
  text += "1";
  for (auto _ : state) {
    TBuildOrviParser compiler;
    compiler.Compile(text);
    benchmark::DoNotOptimize(compiler.Operations.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_CompileCalls)->RangeMultiplier(2)->Range(1024, 8192);

// The console table, then each loop's time as a multiple of Lua's (with globals, and with
// locals): below 1 is faster.
class TRatioReporter : public orvi::bench::TRateReporter {
 public:
  TRatioReporter() : TRateReporter("items_per_second") {}

 protected:
  void PrintTable(std::ostream& out) override {
    const auto lua = Rates().find("BM_LuaWhileLoop");
    const auto locals = Rates().find("BM_LuaLocalsWhileLoop");
    out << "\nloop steps per second, and time as a multiple of Lua's (globals, locals)\n";
    for (const auto& [name, rate] : Rates()) {
      out << std::left << std::setw(28) << name << std::right << std::fixed << std::setprecision(0)
          << std::setw(14) << rate << " steps/s" << std::setprecision(2);
      if (lua != Rates().end()) out << std::setw(8) << lua->second / rate << " Lua";
      if (locals != Rates().end()) out << std::setw(8) << locals->second / rate << " Lua locals";
      out << "\n";
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  TRatioReporter reporter;
  return orvi::bench::RunBenchmarks(argc, argv, reporter);
}
