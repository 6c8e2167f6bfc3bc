; Per-user installer of the passport program: no administrator rights, installed under the user's
; own programs folder, a Start-menu entry, an optional desktop shortcut and an uninstaller in the
; user's list of apps. Silent with /S (add /DESKTOP for the desktop shortcut).
; windows/package.sh runs makensis with VERSION, OUTFILE, STAGE (the packed folder), SIZE_KB,
; FILES_NSH and UNINSTALL_FILES_NSH (the file lists made from that folder) and ICON.

; A 64-bit installer for the 64-bit program (it runs where the program runs).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"
!include "x64.nsh"

!define APP_NAME "Электронный паспорт работы"
!define APP_EXE "velmora-passport.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelmoraPassport"

Name "${APP_NAME}"
Caption "${APP_NAME} ${VERSION}: установка"
UninstallCaption "${APP_NAME}: удаление"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velmora Passport"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "Фестиваль «Вельмора»"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка программы «${APP_NAME}»"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Фестиваль «Вельмора»"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
; The default headings ("…мастера установки Электронный паспорт работы") are cut at the page's
; width, and they and the texts name the program unquoted.
!define MUI_WELCOMEPAGE_TITLE "Установка программы «${APP_NAME}»"
!define MUI_WELCOMEPAGE_TEXT "Программа «${APP_NAME}» будет установлена только для вас: права администратора не нужны.$\r$\n$\r$\nНажмите кнопку «Далее», чтобы продолжить."
!define MUI_FINISHPAGE_TITLE "Программа «${APP_NAME}» установлена"
!define MUI_FINISHPAGE_TEXT "Программа «${APP_NAME}» установлена, она есть в меню «Пуск».$\r$\n$\r$\nНажмите кнопку «Готово», чтобы закрыть программу установки."
!define MUI_FINISHPAGE_RUN "$INSTDIR\${APP_EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Запустить программу"

!insertmacro MUI_PAGE_WELCOME
; The folder, components and copying pages in the same words, the name quoted (the stock texts
; put it unquoted into a sentence: "…для установки Электронный паспорт работы.").
!define MUI_PAGE_HEADER_TEXT "Папка установки"
!define MUI_PAGE_HEADER_SUBTEXT "Выберите папку для установки программы «${APP_NAME}»."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Программа «${APP_NAME}» будет установлена в указанную папку. Чтобы установить её в другую папку, нажмите кнопку «Обзор…» и выберите её.$\r$\n$\r$\nНажмите кнопку «Далее», чтобы продолжить."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Папка установки"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "Что установить"
!define MUI_PAGE_HEADER_SUBTEXT "Выберите, что установить вместе с программой «${APP_NAME}»."
!define MUI_COMPONENTSPAGE_TEXT_TOP "Отметьте то, что нужно установить, и нажмите кнопку «Установить»."
!define MUI_COMPONENTSPAGE_TEXT_COMPLIST "Установить:"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_HEADER_TEXT "Установка"
!define MUI_PAGE_HEADER_SUBTEXT "Подождите, программа «${APP_NAME}» устанавливается."
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Установка завершена"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "Программа «${APP_NAME}» установлена."
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section "Программа" SectionProgram
  SectionIn RO
  SetShellVarContext current
  !include "${FILES_NSH}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Фестиваль «Вельмора»"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section /o "Ярлык на рабочем столе" SectionDesktop
  SetShellVarContext current
  CreateShortcut "$DESKTOP\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}"
SectionEnd

Function .onInit
  ; The program runs on 64-bit Windows 10 and 11 only; elsewhere it would not start, or fail with
  ; the system's message about a missing part.
  ${IfNot} ${AtLeastWin10}
  ${OrIfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "Для программы «${APP_NAME}» нужна 64-разрядная Windows 10 или Windows 11.$\r$\nНа этом компьютере установить её нельзя." /SD IDOK
    Abort
  ${EndIf}
  SetShellVarContext current
  ; A silent install makes the desktop shortcut only when asked with /DESKTOP.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DESKTOP" $1
  ${IfNot} ${Errors}
    SectionGetFlags ${SectionDesktop} $1
    IntOp $1 $1 | ${SF_SELECTED}
    SectionSetFlags ${SectionDesktop} $1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  Delete "$DESKTOP\${APP_NAME}.lnk"
  ; Only the files this installer put there, so nothing else in the folder is lost.
  !include "${UNINSTALL_FILES_NSH}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
