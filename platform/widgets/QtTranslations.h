#pragma once

// Qt's own texts (the buttons of message boxes, the file dialogs, the line
// edits' context menus, the file types the file dialog names) in Simplified
// Chinese, like everything else the program shows, whatever the system's
// locale. Installs the translations into the running application and makes
// Chinese the default locale; false when the translations are not found (the
// texts then stay Qt's English ones). Needs the application object.
bool InstallQtChineseTranslations();
