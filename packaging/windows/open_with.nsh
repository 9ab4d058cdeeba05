; Plim in every file's "Open with" list: an application that opens files
; (Applications\plim.exe) and an entry for it in the list of all files (*).
; Part of the installer's main section; open_with_removed.nsh undoes it.
WriteRegStr SHCTX "Software\Classes\Applications\plim.exe" "FriendlyAppName" "Plim"
WriteRegStr SHCTX "Software\Classes\Applications\plim.exe\shell\open\command" "" '"$INSTDIR\plim.exe" "%1"'
WriteRegStr SHCTX "Software\Classes\*\OpenWithList\plim.exe" "" ""
; Explorer reads the associations again.
System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
