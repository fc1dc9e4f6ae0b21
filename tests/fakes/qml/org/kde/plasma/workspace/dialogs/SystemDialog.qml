// A stand-in for the desktop's own dialog frame, for the KDE test session: the portal loads its
// dialogs on every request, even a screenshot that shows none, and the real frame comes only
// with the whole Plasma workspace. What the portal's dialogs set and call, nothing more.
import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15 as QQC2

Window {
    id: dialog
    property string iconName
    property string mainText
    property string subtitle
    property bool acceptable: true
    property int standardButtons
    property list<QtObject> actions
    property alias dialogButtonBox: buttons
    default property alias content: body.data
    signal accept()
    signal reject()

    function present() {
        show()
    }

    Item {
        id: body
    }
    QQC2.DialogButtonBox {
        id: buttons
        standardButtons: dialog.standardButtons
    }
}
