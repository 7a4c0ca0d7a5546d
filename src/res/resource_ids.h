// Identifiers of the stub's resources and of the dialog controls, shared by
// the resource script and the window code. Macros, because the resource
// compiler reads this file too. Ids repeat between dialogs.
#pragma once

#define IDI_APP 100
#define IDB_SIDE 101

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// STARTDLG, the main window (OK and Cancel are Install and Cancel).
#define IDC_START_DESTINATION 101
#define IDC_START_BROWSE 102
#define IDC_START_TEXT 103
#define IDC_START_PROGRESS 104
#define IDC_START_PICTURE 105

// LICENSEDLG (OK and Cancel are Accept and Decline).
#define IDC_LICENSE_TEXT 101
#define IDC_LICENSE_PICTURE 102

// GETPASSWORD1.
#define IDC_PASSWORD_EDIT 101
#define IDC_PASSWORD_FILE 102

// ASKNEXTVOL.
#define IDC_NEXTVOL_NAME 101
#define IDC_NEXTVOL_BROWSE 102

// REPLACEFILEDLG; the buttons end the dialog with the results in brackets.
#define IDC_REPLACE_NAME 101
#define IDC_REPLACE_OLD_ICON 102
#define IDC_REPLACE_NEW_ICON 103
#define IDC_REPLACE_OLD_SIZE 104
#define IDC_REPLACE_NEW_SIZE 105
#define IDC_REPLACE_OLD_TIME 106
#define IDC_REPLACE_NEW_TIME 107
#define IDC_REPLACE_YES 108      // (1)
#define IDC_REPLACE_NO 109       // (2)
#define IDC_REPLACE_RENAME 110   // (4)
#define IDC_REPLACE_YES_ALL 111  // (3)
#define IDC_REPLACE_NO_ALL 112   // (6)
#define IDC_REPLACE_CANCEL 113   // (5)

// RENAMEDLG.
#define IDC_RENAME_OLD 101
#define IDC_RENAME_NEW 102
