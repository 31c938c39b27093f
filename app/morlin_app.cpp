#include "app/morlin_app.h"

#include "app/about_dlg.h"
#include "app/main_frame.h"
#include "app/morlin_doc.h"
#include "app/morlin_view.h"
#include "db/db.h"
#include "res/dialog_template.h"
#include "res/frame_resources.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "ui/connect_dialog.h"
#include "ui/profile.h"
#include "ui/resource_images.h"

#include <QApplication>
#include <QLayout>

namespace {

const QString kRecentFileSection = QStringLiteral("Recent File List");
const QString kSettingsSection = QStringLiteral("Settings");

}  // namespace

CMorlinApp::CMorlinApp()
    : connectStep([] {
        CConnectDlg dialog;
        return dialog.DoModal();
      }),
      isConnected(&DbIsConnected),
      logoff(&DbLogoff) {}

CMorlinApp::~CMorlinApp() = default;

int CMorlinApp::Run() {
  QApplication::setQuitOnLastWindowClosed(false);
  int status = 0;
  if (InitInstance()) QApplication::exec();
  // The main window goes before the exit steps, as it would with the message loop's end.
  mainFrame.reset();
  document.reset();
  status = ExitInstance();
  return status;
}

bool CMorlinApp::InitInstance() {
  // The profile: organisation "Quendal", the application named by string 57344.
  std::string_view name = LoadResourceString(AFX_IDS_APP_TITLE);
  QCoreApplication::setOrganizationName(QStringLiteral("Quendal"));
  QCoreApplication::setApplicationName(QString::fromUtf8(name.data(), name.size()));
  QCoreApplication::setApplicationVersion(
      QString::fromUtf8(MainVersion().fileVersion).remove(' ').replace(',', '.'));
  QGuiApplication::setDesktopFileName(QStringLiteral("morlin"));
  // Every window of the program, the connect dialog first, carries icon 128.
  QApplication::setWindowIcon(ResourceIcon(IDR_MAINFRAME));
  LoadStdProfileSettings(4);

  // The logon comes before any main window; anything but a logon ends the program.
  if (connectStep() != IDOK) return false;

  document = std::make_unique<CMorlinDoc>();
  if (!document->OnNewDocument()) return false;
  mainFrame = std::make_unique<CMainFrame>(commands);
  if (!mainFrame->OnCreate()) return false;
  commands.SetHandler(CommandTarget::App, ID_APP_ABOUT, [this] { OnAppAbout(); });
  commands.SetHandler(CommandTarget::App, ID_APP_EXIT, [this] { mainFrame->close(); });
  // The view is sized with the window before it lays the sheet over itself.
  mainFrame->ensurePolished();
  if (QLayout* layout = mainFrame->layout()) layout->activate();
  mainFrame->View()->OnInitialUpdate();
  mainFrame->RestorePlacement();

  mainFrame->show();
  return true;
}

int CMorlinApp::ExitInstance() {
  if (isConnected()) logoff();
  SaveStdProfileSettings();
  return 0;
}

void CMorlinApp::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}

void CMorlinApp::LoadStdProfileSettings(int maxFiles) {
  recentFiles.clear();
  for (int i = 1; i <= maxFiles; ++i) {
    recentFiles.append(GetProfileString(kRecentFileSection, QStringLiteral("File%1").arg(i)));
  }
  previewPages = GetProfileInt(kSettingsSection, QStringLiteral("PreviewPages"));
}

void CMorlinApp::SaveStdProfileSettings() {
  // Writes back what was read: the program offers nothing that changes either value.
  for (int i = 0; i < recentFiles.size(); ++i) {
    if (recentFiles[i].isEmpty()) continue;
    WriteProfileString(kRecentFileSection, QStringLiteral("File%1").arg(i + 1), recentFiles[i]);
  }
  if (previewPages != 0) {
    WriteProfileInt(kSettingsSection, QStringLiteral("PreviewPages"), previewPages);
  }
}
