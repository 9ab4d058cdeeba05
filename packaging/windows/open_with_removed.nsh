; What open_with.nsh registered, removed by the uninstaller; the list of all
; files' "Open with" entries too when Plim's was the last.
DeleteRegKey SHCTX "Software\Classes\Applications\plim.exe"
DeleteRegKey SHCTX "Software\Classes\*\OpenWithList\plim.exe"
DeleteRegKey /ifnosubkeys /ifnovalues SHCTX "Software\Classes\*\OpenWithList"
System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
