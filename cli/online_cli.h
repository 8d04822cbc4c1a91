// What the online commands of kestrion-cli share: the --adapter check and the
// driver binding, made as the program makes them.
#pragma once

#include "online/binding.h"
#include "online/driver_api.h"

namespace kestrion {

class ProjectNode;
class ProjectWorkspace;
class Prompter;

// Whether --adapter N names an adapter of the project (0 names them all);
// when it does not, says on standard error how many the project has.
bool AdapterNumberFits(const ProjectNode& project, int adapter_no);

// The driver library of the program folder, bound to a project while it is
// opened, as the program binds it. Make it before opening the file.
class CliDriverBinding {
 public:
  CliDriverBinding(ProjectWorkspace& workspace, Prompter& prompter);
  DriverBinder& Binder() { return binder_; }

 private:
  DlopenDriverLoader loader_;
  DriverBinder binder_;
};

}  // namespace kestrion
