#pragma once

class QLineEdit;

// Everything typed or pasted into the edit becomes upper case.
void makeUpperCase(QLineEdit *edit);

// Upper case and masked: the password edits of the login windows.
void makePasswordEdit(QLineEdit *edit);
