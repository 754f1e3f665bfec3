; The Vistaro setup program for Windows, made with NSIS (makensis) by ./package.sh windows.
; It installs the station and its tools under Program Files, adds the Start-menu entry
; "Vistaro" and an entry in the system's list of installed programs, and runs silently with /S.
; The uninstaller takes away what the setup put there; the station's settings, which are the
; user's (HKEY_CURRENT_USER\Software\Vistaro and \VistaroC), stay for a reinstall.
;
; Defined by the caller: VERSION (from CMakeLists.txt), STAGE (the folder of the files to
; install), OUTFILE (the setup program to write).

; A 64-bit setup, as the station is 64-bit: 32-bit Windows does not start it at all.
Target amd64-unicode
SetCompressor /SOLID lzma

!define NAME "Vistaro"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vistaro"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${STAGE}\vistaro.ico"
UninstallIcon "${STAGE}\vistaro.ico"
InstallDir "$PROGRAMFILES64\${NAME}"
; For every user of the PC: Program Files, the Start menu of all users, the machine's list.
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "FileDescription" "${NAME} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "MIT licence"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${STAGE}\LICENSE.txt"

Section "Vistaro"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\vistaro.exe"
  File "${STAGE}\vistaro-settings.exe"
  File "${STAGE}\vistaro-frame.exe"
  File "${STAGE}\vistaro-host.exe"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\README-Windows.txt"
  File "${STAGE}\host-integration.md"
  File "${STAGE}\host_win32.c"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\vistaro.exe" "" "$INSTDIR\vistaro.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vistaro.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$INSTDIR\vistaro.exe"
  Delete "$INSTDIR\vistaro-settings.exe"
  Delete "$INSTDIR\vistaro-frame.exe"
  Delete "$INSTDIR\vistaro-host.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README-Windows.txt"
  Delete "$INSTDIR\host-integration.md"
  Delete "$INSTDIR\host_win32.c"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files of the owner's own in the folder stay.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
