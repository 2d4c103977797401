// One command as the host receives it, from either transport.
#pragma once

#include <cstdint>
#include <string>

#include "core/command.h"
#include "core/protocol.h"

namespace tessery {

struct CommandRequest {
  std::string cmd;             // the whole command name as sent
  std::uint32_t callback = 0;  // success callback number
  std::uint32_t error = 0;     // error callback number
  std::string origin;          // the POST's Origin header, or the posting document's URL
  CommandBody body;
  HeaderList headers;
  std::string invoke_key;
};

}  // namespace tessery
