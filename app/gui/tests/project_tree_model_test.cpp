#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QPersistentModelIndex>
#include <vector>

#include "catalog/catalog.h"
#include "project_tree_model.h"

namespace kestrion {
namespace {

// Records the model's change signals as short texts: "changed <label>",
// "inserted <row>", "removed <row>", "moved <from>-><to>", "reset".
class SignalLog {
 public:
  explicit SignalLog(ProjectTreeModel& model) {
    // A dataChanged range gives one entry per row from the first to the last, each read from the
    // display text in the first index's column.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& a, const QModelIndex& b) {
      for (int row = a.row(); row <= b.row(); ++row) entries.push_back("changed " + a.siblingAtRow(row).data().toString());
    });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex&, int first, int) { entries.push_back(QString("inserted %1").arg(first)); });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [this](const QModelIndex&, int first, int) { entries.push_back(QString("removed %1").arg(first)); });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                     [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                       entries.push_back(QString("moved %1->%2").arg(from).arg(to));
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { entries.push_back("reset"); });
  }
  QStringList entries;
};

class ProjectTreeModelTest : public ::testing::Test {
 protected:
  // catalog_ is declared before workspace_, so it is constructed first and can be handed to the
  // workspace. Its fixtures must be loaded before adapters and modules are created from it.
  ProjectTreeModelTest() : workspace_(catalog_) {
    catalog_.LoadAll(KESTRION_PROJECT_FIXTURES, "Eng");
    project_ = workspace_.CreateProject("Hall", "/tmp", "ModbusTCP");
    adapter_ = workspace_.CreateAdapter(*project_, "ZN-9001", "Coupler");
    adapter_->SetCommunication("10.0.0.9", "", "", "");
    for (const char* name : {"a", "b", "c"}) workspace_.CreateModule(adapter_, name, "ZA-3104");
    workspace_.RenumberProject(*project_, false);
    // The initial Sync fills the model before any SignalLog connects, so tests only see signals
    // from their own edits.
    model_.Sync(workspace_);
  }

  QModelIndex ModuleIndex(int row) const { return model_.index(row, 0, model_.IndexOf(adapter_)); }

  Catalog catalog_;
  ProjectWorkspace workspace_;
  ProjectNode* project_ = nullptr;
  AdapterNode* adapter_ = nullptr;
  ProjectTreeModel model_;
};

TEST_F(ProjectTreeModelTest, EditsReachTheViewAsRowChangesNotAsAReset) {
  // The persistent index on module "a" must survive the later move and come out relabelled "02:
  // a".
  const QPersistentModelIndex untouched = ModuleIndex(0);
  SignalLog log(model_);

  // A rename changes one row.
  adapter_->Modules()[1]->SetName("Pump");
  model_.Sync(workspace_);
  EXPECT_EQ(log.entries, QStringList{"changed 02: Pump"});

  // A delete removes the row and relabels the modules after it; the project shows it is modified.
  log.entries.clear();
  adapter_->TakeModule(adapter_->Modules()[1].get());
  // Taking b and renumbering relabels c from 03 to 02. Together with the modified flag, this
  // yields the project's star change first, then the removal of row 1, then c's new label.
  workspace_.RenumberAdapter(*adapter_, true);
  project_->SetModified(true);
  model_.Sync(workspace_);
  EXPECT_EQ(log.entries, (QStringList{"changed Hall*", "removed 1", "changed 02: c"}));

  // A move is a row move; an added module is one inserted row.
  log.entries.clear();
  // Rows a, c become c, a, which is one move from row 1 to row 0; d is appended as row 2.
  // Renumbering then relabels c as 01 and a as 02.
  auto moved = adapter_->TakeModule(adapter_->Modules()[1].get());
  adapter_->InsertModule(0, std::move(moved));
  workspace_.CreateModule(adapter_, "d", "ZA-3104");
  workspace_.RenumberAdapter(*adapter_, true);
  model_.Sync(workspace_);
  EXPECT_EQ(log.entries, (QStringList{"moved 1->0", "inserted 2", "changed 01: c", "changed 02: a"}));
  EXPECT_FALSE(log.entries.contains("reset"));
  ASSERT_TRUE(untouched.isValid());
  EXPECT_EQ(untouched.data().toString(), "02: a");
  EXPECT_EQ(ProjectTreeModel::NodeOf(untouched), adapter_->Modules()[1].get());

  // Closing the project removes its root row.
  log.entries.clear();
  // Taking the project out of the workspace removes its root row. Afterwards the adapter has no
  // index in the model.
  workspace_.TakeProject(project_);
  model_.Sync(workspace_);
  EXPECT_EQ(log.entries, QStringList{"removed 0"});
  EXPECT_EQ(model_.rowCount(), 0);
  EXPECT_FALSE(model_.IndexOf(adapter_).isValid());
}

TEST_F(ProjectTreeModelTest, NodeStateChangesOnlyThatRowsIcon) {
  SignalLog log(model_);
  const QModelIndex adapter_index = model_.IndexOf(adapter_);
  const QIcon own = adapter_index.data(Qt::DecorationRole).value<QIcon>();
  const NodeState states[] = {NodeState::MonitoringOk, NodeState::MonitoringFailed, NodeState::BusFault,
                              NodeState::FieldPowerOff};
  // Icons are compared by cache key: each of the four states must differ from the adapter's own
  // icon.
  std::vector<qint64> icons{own.cacheKey()};
  for (NodeState state : states) {
    model_.setNodeState(adapter_, state);
    EXPECT_EQ(model_.nodeState(adapter_), state);
    icons.push_back(adapter_index.data(Qt::DecorationRole).value<QIcon>().cacheKey());
  }
  // Setting the current state again emits nothing, so four states give exactly four changed
  // entries.
  model_.setNodeState(adapter_, NodeState::FieldPowerOff);   // unchanged: no signal
  EXPECT_EQ(log.entries.size(), 4);
  for (const QString& entry : log.entries) EXPECT_EQ(entry, "changed Coupler (10.0.0.9)");
  for (size_t i = 1; i < icons.size(); ++i) EXPECT_NE(icons[i], icons[0]) << i;

  // Modules show their catalog group's icon, not a generic one.
  const QIcon module_icon = ModuleIndex(0).data(Qt::DecorationRole).value<QIcon>();
  EXPECT_FALSE(module_icon.isNull());
  // A null node reports NodeState::None.
  EXPECT_EQ(model_.nodeState(nullptr), NodeState::None);
}

}  // namespace
}  // namespace kestrion
