#include "app/morlin_view.h"

#include "res/resource_ids.h"
#include "ui/command_actions.h"
#include "ui/export_sheet.h"
#include "ui/run_summary.h"

#include <QComboBox>

CMorlinView::CMorlinView(CommandActions& commandActions, QWidget* parent)
    : QWidget(parent), commands(commandActions) {
  if (const DialogTemplate* formTemplate = FindDialogTemplate(IDD_MORLIN_FORM)) {
    formSize = form.Build(*formTemplate, this);
  }
}

CMorlinView::~CMorlinView() { commands.RemoveHandlers(CommandTarget::View); }

void CMorlinView::OnInitialUpdate() {
  exportSheet = new CExportSheet(QStringLiteral("Property Sheet"), this, 0);
  if (!exportSheet->CreateOver(this)) {
    delete exportSheet;
    exportSheet = nullptr;
    return;
  }
  commands.SetHandler(CommandTarget::View, ID_START_EXPORTING, [this] { OnStartExporting(); });
  // The first thing one does after the logon is to pick a schema.
  if (QComboBox* schema = exportSheet->tablePage.schemaCombo) schema->setFocus();
  updateGeometry();
}

void CMorlinView::OnStartExporting() {
  if (!exportSheet) return;
  const std::optional<RunSummary> summary = exportSheet->StartExporting();
  if (!summary) return;
  ShowRunSummary(*summary, window());
  emit RunEnded(SummaryLine(*summary));
}

QSize CMorlinView::sizeHint() const {
  QSize size = formSize.isValid() ? formSize : QWidget::sizeHint();
  if (exportSheet) size = size.expandedTo(exportSheet->sizeHint());
  return size;
}

void CMorlinView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (exportSheet && !sheetPlaced) exportSheet->setGeometry(rect());
}

void CMorlinView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window has its first size, remembered or the one that shows the pages whole, once it
  // is shown; from then on the sheet keeps that size, as a resized or maximised window leaves it.
  if (exportSheet && !sheetPlaced) exportSheet->setGeometry(rect());
  sheetPlaced = true;
}
