; The Windows installer, Tessellix-Setup.exe: a per-user install of the
; Windows program folder into %LOCALAPPDATA%\Programs\Tessellix that needs no
; administrator, with a Start-menu shortcut, an "Apps & features" entry and
; "Open with" for the picture types. The uninstaller removes what the
; installer put there and nothing else: kept games (%LOCALAPPDATA%\Tessellix)
; and the user's puzzles stay. A folder chosen with "/D=" or on the directory
; page that holds files of the user's under the names of the installed files
; is refused, so that nothing of the user's is replaced on install or
; deleted on uninstall; other files of the user's there stay as they are.
; "/S" installs and uninstalls silently.
;
; makensis -DPROGRAM_DIR=... -DOUTFILE=... -DVERSION=... -DICON=... tessellix.nsi

; The programs it installs are 64-bit, so the installer is too (and runs
; where only 64-bit Windows programs can).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "FileFunc.nsh"

!define PRODUCT "Tessellix"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessellix"
!define APPLICATION_KEY "Software\Classes\Applications\tessellix.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\Tessellix"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The picture types the maker reads that Explorer offers it in "Open with".
!macro ForEachPictureType MACRO
  !insertmacro ${MACRO} ".jpg"
  !insertmacro ${MACRO} ".jpeg"
  !insertmacro ${MACRO} ".png"
  !insertmacro ${MACRO} ".gif"
  !insertmacro ${MACRO} ".bmp"
  !insertmacro ${MACRO} ".ico"
!macroend

!macro OfferOpenWith EXT
  WriteRegStr HKCU "Software\Classes\${EXT}\OpenWithList\tessellix.exe" "" ""
  WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" "${EXT}" ""
!macroend

!macro WithdrawOpenWith EXT
  DeleteRegKey HKCU "Software\Classes\${EXT}\OpenWithList\tessellix.exe"
  DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}\OpenWithList"
  DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}"
!macroend

; The program folder, file by file, so that the uninstaller removes exactly these.
!macro ProgramFiles ACTION
  !insertmacro ${ACTION} "tessellix.exe"
  !insertmacro ${ACTION} "tessellix-cli.exe"
  !insertmacro ${ACTION} "tx.exe"
  !insertmacro ${ACTION} "runtime.dll"
  !insertmacro ${ACTION} "RozURI32.bin"
  !insertmacro ${ACTION} "puzzle.class"
  !insertmacro ${ACTION} "puzzle.js"
  !insertmacro ${ACTION} "puzinstruct.html"
  !insertmacro ${ACTION} "example.jpg"
!macroend

!macro InstallFile NAME
  File "${PROGRAM_DIR}/${NAME}"
!macroend

!macro RemoveFile NAME
  Delete "$INSTDIR\${NAME}"
!macroend

; Adds NAME to the list in $0 when a file of that name is in the folder.
!macro NoteIfThere NAME
  IfFileExists "$INSTDIR\${NAME}" 0 +2
    StrCpy $0 "$0$\r$\n    ${NAME}"
!macroend

; Stops the install before anything is written when the folder holds a file
; under a name the installer writes, unless the folder is that of an earlier
; install of Tessellix (its files are replaced by the new ones).
Function RefuseTheUsersFiles
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $1 $INSTDIR 0 +2
    Return
  StrCpy $0 ""
  !insertmacro ProgramFiles NoteIfThere
  !insertmacro NoteIfThere "Uninstall.exe"
  StrCmp $0 "" 0 +2
    Return
  MessageBox MB_OK|MB_ICONSTOP "The folder $INSTDIR already holds files that Tessellix would replace:$0$\r$\n$\r$\nNothing was installed. Choose an empty folder, or one of its own for Tessellix." /SD IDOK
  Abort "Nothing was installed: the folder holds files of the same names."
FunctionEnd

Section "Tessellix"
  SetShellVarContext current
  Call RefuseTheUsersFiles
  SetOutPath "$INSTDIR"
  !insertmacro ProgramFiles InstallFile
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Tessellix.lnk" "$INSTDIR\tessellix.exe" "" "$INSTDIR\tessellix.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tessellix.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Tessellix developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\tessellix.exe,0"
  WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\tessellix.exe" "%1"'
  !insertmacro ForEachPictureType OfferOpenWith
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  !insertmacro ProgramFiles RemoveFile
  Delete "$INSTDIR\Uninstall.exe"
  ; Only when empty: anything the user put there stays.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Tessellix.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${APPLICATION_KEY}"
  !insertmacro ForEachPictureType WithdrawOpenWith
SectionEnd
