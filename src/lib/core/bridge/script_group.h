// An operation group that takes no operation and at most adds its start-up
// script to every document (the path group's separators object). With an
// empty script it stands in for a group that has nothing to do.
#pragma once

#include <string>
#include <string_view>

#include "core/command.h"

namespace tessery {

class ScriptOnlyGroup final : public OperationGroup {
 public:
  ScriptOnlyGroup(std::string name, std::string script)
      : name_(std::move(name)), script_(std::move(script)) {}
  std::string name() const override { return name_; }
  bool handle(std::string_view, CommandCall&) override { return false; }
  std::string init_script() const override { return script_; }

 private:
  std::string name_;
  std::string script_;
};

}  // namespace tessery
