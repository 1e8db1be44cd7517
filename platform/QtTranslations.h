#pragma once

// Qt's own texts (the buttons of message boxes, the file dialogs, the line
// edits' context menus) in Simplified Chinese, like everything else the
// program shows, whatever the system's locale. Installs the translations into
// the running application; false when they are not found (the texts then stay
// Qt's English ones). Needs the application object.
bool InstallQtChineseTranslations();
