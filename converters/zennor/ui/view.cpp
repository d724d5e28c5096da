/*
 * Builds the conversion dialog's widgets and ties them to the model. Clicks and row changes go to
 * the model, and Refresh copies the model's labels, counter and selection back when the model
 * reports a change. The view holds the model by reference, so the model has to outlive it, as in
 * ZennorMain, where it is declared first.
 */
#include "view.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialog.h"

namespace zennor {
namespace {

QString Text(const std::string& text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

DialogView::DialogView(Dialog& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName("SelectMethodDlg");
  setWindowTitle("Third party conversion format");
  auto* grid = new QGridLayout;
  source_ = new QLabel;
  destination_ = new QLabel;
  auto* browseSource = new QPushButton("Brow&se");
  auto* browseDestination = new QPushButton("Br&owse");
  browseSource->setObjectName("browseSource");
  browseDestination->setObjectName("browseDestination");
  grid->addWidget(new QLabel("Source file:"), 0, 0);
  grid->addWidget(source_, 0, 1);
  grid->addWidget(browseSource, 0, 2);
  grid->addWidget(new QLabel("Destination file:"), 1, 0);
  grid->addWidget(destination_, 1, 1);
  grid->addWidget(browseDestination, 1, 2);

  auto* listLabel = new QLabel("&Select format:");
  list_ = new QListWidget;
  list_->setObjectName("formats");
  listLabel->setBuddy(list_);

  caption_ = new QLabel;
  counter_ = new QLabel;
  auto* counterRow = new QHBoxLayout;
  counterRow->addWidget(caption_);
  counterRow->addWidget(counter_);
  counterRow->addStretch();

  convert_ = new QPushButton("Convert");
  done_ = new QPushButton("Done");
  convert_->setObjectName("convert");
  done_->setObjectName("done");
  convert_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(convert_);
  buttons->addWidget(done_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(listLabel);
  layout->addWidget(list_);
  layout->addLayout(counterRow);
  layout->addLayout(buttons);

  connect(browseSource, &QPushButton::clicked, this, [this] { model_.BrowseSource(); });
  connect(browseDestination, &QPushButton::clicked, this, [this] { model_.BrowseDestination(); });
  connect(convert_, &QPushButton::clicked, this, [this] { model_.Convert(); });
  connect(done_, &QPushButton::clicked, this, [this] {
    // Done does nothing while the model is busy, so this button cannot end the dialog in the
    // middle of a conversion.
    if (!model_.Busy()) reject();
  });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Only a row the user picks may reach the model; rows set by FillList and Refresh come through
    // this same signal.
    if (!filling_) model_.Select(row);
  });

  FillList();
  model_.OnChange([this] { Refresh(); });
  Refresh();
}

void DialogView::FillList() {
  // Clearing the list and setting its row both emit currentRowChanged. Without the flag the model
  // would be sent rows such as -1 and lose the selection that is read back below.
  filling_ = true;
  list_->clear();
  for (const Entry& entry : model_.Entries()) {
    auto* item = new QListWidgetItem(Text(entry.text), list_);
    item->setData(Qt::UserRole, entry.data);
  }
  list_->setCurrentRow(model_.Selection());
  filling_ = false;
}

void DialogView::Refresh() {
  source_->setText(Text(model_.SourceLabel()));
  destination_->setText(Text(model_.DestinationLabel()));
  caption_->setText(Text(model_.CounterCaption()));
  counter_->setText(Text(model_.Counter()));
  // Setting the row only when it differs leaves the list alone on changes that touch just the
  // labels or counter.
  if (list_->currentRow() != model_.Selection()) {
    filling_ = true;
    list_->setCurrentRow(model_.Selection());
    filling_ = false;
  }
}

}  // namespace zennor
