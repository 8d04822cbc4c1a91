/*
 * Builds two dialogs used by the transfer commands. One asks which targets a transfer covers; the
 * other compares an adapter's offline project with the station. TargetChoiceDialog makes three
 * buttons, each of which stores its choice and closes the dialog; only Cancel rejects it.
 * CompareOfflineDialog lays out three step boxes, a four-column result grid and a colour legend.
 * Start comparing runs DoCompare through the busy runner; ShowEntries then fills the grid, nesting
 * parameter entries under their head row, and the run's message is shown. MarkIcon draws every row
 * icon at run time.
 */
#include "transfer_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/prompter.h"
#include "online/messages.h"

namespace kestrion {
namespace {

// These colours are shared by the legend swatches and the Dot icons, so each row's dot matches its
// legend entry.
const QColor kConfigurationColor(255, 255, 0);
const QColor kParametersColor(127, 255, 212);

QString Q(const std::string& text) { return QString::fromStdString(text); }

enum class RowMark { Dot, Square, Adapter };

// The grid's row marks, drawn so that they need no picture files.
QIcon MarkIcon(RowMark mark, const QColor& color) {
  // A 12 by 12 transparent pixmap. Dot is a circle filled with the given colour, while Square
  // always fills black and ignores the colour. Adapter is a blue box with two pins along the top
  // edge.
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::black);
  switch (mark) {
    case RowMark::Dot:
      painter.setBrush(color);
      painter.drawEllipse(1, 1, 10, 10);
      break;
    case RowMark::Square:
      painter.setBrush(Qt::black);
      painter.drawRect(4, 4, 4, 4);
      break;
    case RowMark::Adapter:
      // A coupler: a box with two connector pins.
      painter.setBrush(QColor(90, 120, 170));
      painter.drawRect(1, 2, 9, 9);
      painter.drawLine(4, 0, 4, 2);
      painter.drawLine(7, 0, 7, 2);
      break;
  }
  return QIcon(pixmap);
}

QWidget* LegendEntry(const QColor& color, const char* text) {
  auto* entry = new QWidget;
  auto* layout = new QHBoxLayout(entry);
  layout->setContentsMargins(0, 0, 12, 0);
  auto* swatch = new QLabel;
  swatch->setFixedSize(14, 14);
  swatch->setAutoFillBackground(true);
  // The swatch is coloured by a style sheet, so it needs no picture. The colour's name() gives the
  // "#rrggbb" form that the style sheet accepts.
  swatch->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(color.name()));
  layout->addWidget(swatch);
  layout->addWidget(new QLabel(text));
  return entry;
}

}  // namespace

TargetChoiceDialog::TargetChoiceDialog(const TargetChoiceRequest& request, QWidget* parent) : QDialog(parent) {
  setObjectName("TargetChoiceDialog");
  setWindowTitle(Q(request.caption));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(Q(request.label));
  label->setObjectName("TargetLabel");
  auto* kind = new QLabel(Q(request.kind));
  kind->setObjectName("TargetKind");
  layout->addWidget(label);
  layout->addWidget(kind);
  auto* buttons = new QHBoxLayout;
  // Each button's slot captures its choice by value and stores it in choice_ before accept or
  // reject. The choice is therefore already set by the time the dialog closes.
  auto add = [&](const std::string& text, const char* name, TargetChoice choice) {
    auto* button = new QPushButton(Q(text));
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, [this, choice] {
      choice_ = choice;
      choice == TargetChoice::Cancel ? reject() : accept();
    });
    buttons->addWidget(button);
  };
  add(request.with_modules_button, "WithModules", TargetChoice::WithModules);
  add(request.selected_button, "SelectedOnly", TargetChoice::SelectedOnly);
  add("Cancel", "Cancel", TargetChoice::Cancel);
  layout->addLayout(buttons);
  setMinimumWidth(420);
}

CompareOfflineDialog::CompareOfflineDialog(OfflineComparer& comparer, BusyRunner busy, Prompter& prompter,
                                           AdapterNode* adapter, const std::string& label, QWidget* parent)
    : QDialog(parent), comparer_(comparer), busy_(std::move(busy)), prompter_(prompter), adapter_(adapter) {
  setObjectName("CompareOfflineDlg");
  setWindowTitle("Compare with Offline");
  auto* layout = new QVBoxLayout(this);

  auto* steps = new QHBoxLayout;
  auto* target = new QGroupBox("Step1. Confirm Target");
  auto* target_layout = new QVBoxLayout(target);
  target_layout->addWidget(new QLabel("Network Adapter"));
  target_layout->addWidget(new QLabel(" " + Q(label)));
  auto* scope = new QGroupBox("Step2. Select scope");
  auto* scope_layout = new QVBoxLayout(scope);
  configuration_ = new QCheckBox("Configuration");
  configuration_->setChecked(true);
  // Configuration is always part of the scope: it is checked and cannot be unchecked.
  configuration_->setEnabled(false);
  parameters_ = new QCheckBox("Parameters");
  scope_layout->addWidget(configuration_);
  scope_layout->addWidget(parameters_);
  auto* apply = new QGroupBox("Step3. Apply");
  auto* apply_layout = new QVBoxLayout(apply);
  start_ = new QPushButton("Start comparing");
  start_->setObjectName("StartComparing");
  // Without an adapter the button is disabled, and OnCompareClicked also returns early for a null
  // adapter.
  start_->setEnabled(adapter_ != nullptr);
  apply_layout->addWidget(start_);
  steps->addWidget(target, 1);
  steps->addWidget(scope, 1);
  steps->addWidget(apply, 1);
  layout->addLayout(steps);

  grid_ = new QTreeWidget;
  grid_->setObjectName("CompareOffline");
  grid_->setHeaderLabels({"Item", "Offline Value", "Online Value", "Result"});
  const int widths[] = {225, 105, 105, 130};
  for (int column = 0; column < 4; ++column) grid_->setColumnWidth(column, widths[column]);
  grid_->setRootIsDecorated(true);
  layout->addWidget(grid_, 1);

  auto* legend = new QHBoxLayout;
  legend->addWidget(LegendEntry(kConfigurationColor, "Configuration"));
  legend->addWidget(LegendEntry(kParametersColor, "Parameters"));
  legend->addStretch(1);
  layout->addLayout(legend);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(start_, &QPushButton::clicked, this, &CompareOfflineDialog::OnCompareClicked);
  resize(640, 420);
}

void CompareOfflineDialog::ShowEntries(const std::vector<CompareEntry>& entries) {
  QTreeWidgetItem* head = nullptr;
  for (const CompareEntry& entry : entries) {
    const QStringList texts{Q(entry.item), Q(entry.offline), Q(entry.online), Q(entry.result)};
    QTreeWidgetItem* row = nullptr;
    // A non-head parameter entry nests under the most recent parameter head. Configuration or
    // adapter rows in between do not reset head, so a later parameter still nests under the
    // earlier head. If no head has been seen yet, the entry goes to the top level and becomes the
    // head itself.
    if (entry.kind == kCompareParameter && !entry.head && head != nullptr) {
      row = new QTreeWidgetItem(head, texts);
      row->setIcon(0, MarkIcon(RowMark::Square, Qt::black));
    } else {
      row = new QTreeWidgetItem(grid_, texts);
      if (entry.kind == kCompareParameter) {
        head = row;
        row->setIcon(0, MarkIcon(RowMark::Dot, kParametersColor));
      } else {
        row->setIcon(0, entry.kind == kCompareAdapterEntry ? MarkIcon(RowMark::Adapter, Qt::black)
                                                           : MarkIcon(RowMark::Dot, kConfigurationColor));
      }
    }
  }
  // All rows are expanded so that nested parameters are visible, and the first top-level row
  // becomes current when there is one.
  grid_->expandAll();
  if (grid_->topLevelItemCount() > 0) grid_->setCurrentItem(grid_->topLevelItem(0));
}

void CompareOfflineDialog::OnCompareClicked() {
  if (adapter_ == nullptr) return;
  if (!configuration_->isChecked() && !parameters_->isChecked()) {
    prompter_.ShowMessage(onlmsg::kSelectScope, PromptIcon::None);
    return;
  }
  // The old results are cleared, and the button is disabled while the run lasts so that a second
  // click cannot start another run.
  grid_->clear();
  start_->setEnabled(false);
  const bool parameters = parameters_->isChecked();
  std::vector<CompareEntry> list;
  CompareRun run;
  // The busy runner gets the progress text and a callable returning the run's result. DoCompare
  // fills list and run by reference, and both are read only after busy_ returns.
  busy_(onlmsg::kComparing, [&] {
    run = DoCompare(comparer_, *adapter_, parameters, list);
    return run.result;
  });
  // Updates are off while the rows are added and switched back on once the grid is filled.
  grid_->setUpdatesEnabled(false);
  ShowEntries(list);
  grid_->setUpdatesEnabled(true);
  start_->setEnabled(true);
  // The run's message is shown whatever the result, after the button is enabled again.
  prompter_.ShowMessage(run.message, PromptIcon::None);
}

}  // namespace kestrion
