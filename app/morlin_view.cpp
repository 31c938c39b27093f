#include "app/morlin_view.h"

#include "res/resource_ids.h"
#include "ui/command_actions.h"
#include "ui/export_sheet.h"
#include "ui/run_summary.h"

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
}

void CMorlinView::OnStartExporting() {
  if (!exportSheet) return;
  const std::optional<RunSummary> summary = exportSheet->StartExporting();
  if (!summary) return;
  ShowRunSummary(*summary, window());
  emit RunEnded(SummaryLine(*summary));
}

QSize CMorlinView::sizeHint() const { return formSize.isValid() ? formSize : QWidget::sizeHint(); }
