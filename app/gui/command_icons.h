// Tool bar pictograms for the commands that have no fitting standard icon,
// drawn in code so that they stay sharp at every size and share one style.
#pragma once

#include <QIcon>

namespace kestrion {

enum class CommandPicture {
  AddAdapter, AddModule, Scan, Compare, Download, Upload, ResetParameters, CopyToProject,
  CheckProject, CheckAdapter, DocumentProject, DocumentAdapter, InquiryProject, InquiryAdapter
};

QIcon CommandIcon(CommandPicture picture);

}  // namespace kestrion
