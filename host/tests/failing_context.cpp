// A context builder that breaks off, as a generated one would on a corrupt compiled-in constant.
#include <stdexcept>

#include "korth/generated_context.hpp"

namespace korth {

weft::AppContext build_generated_context() { throw std::runtime_error("invalid compiled-in version \"1.x\""); }

}  // namespace korth
