#pragma once

// What the script engine uses of a particle emitter: the three expressions it evaluates itself
// while it runs (where a particle appears, and the delay between two). The creating command gives
// the emitter its own copies, so that two emitters made by one command share no expression.

namespace orvi {

class TOrviParser;

class TParticleEmitterLink {
 public:
  virtual ~TParticleEmitterLink() = default;
  virtual TOrviParser& AppearXExpression() = 0;
  virtual TOrviParser& AppearYExpression() = 0;
  virtual TOrviParser& DelayExpression() = 0;
};

}  // namespace orvi
