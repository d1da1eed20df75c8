; The Windows installer: a 64-bit setup program, for all users, that puts the
; VST3 and CLAP plug-ins where Windows hosts look for them, the factory
; presets where VST3 hosts look for every user's, and the app in Program Files
; with a Start-menu shortcut, and registers its uninstaller in the system's
; list of installed programs.
;
; makensis -DVERSION=1.0.0 -DVST3=<bundle> -DCLAP=<file> -DAPP=<exe> -DPRESETS=<folder> -DOUTFILE=<setup.exe> gravelhound.nsi

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Gravelhound"
; With the shell's context for all users, $APPDATA is the all-users folder
; (C:\ProgramData), where Steinberg's preset locations put factory presets.
!define PRESET_DIR "$APPDATA\VST3 Presets\Pellworth\Gravelhound"

Name "Gravelhound ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Gravelhound"
RequestExecutionLevel admin
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Gravelhound"
VIAddVersionKey "CompanyName" "Pellworth"
VIAddVersionKey "FileDescription" "Gravelhound ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Pellworth"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Section "Gravelhound"
    SetOutPath "$COMMONFILES64\VST3"
    File /r "${VST3}"

    SetOutPath "$COMMONFILES64\CLAP"
    File "${CLAP}"

    SetOutPath "${PRESET_DIR}"
    File "${PRESETS}\*.vstpreset"

    SetOutPath "$INSTDIR"
    File "/oname=Gravelhound.exe" "${APP}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Gravelhound.lnk" "$INSTDIR\Gravelhound.exe"

    ; What every part takes, in KiB, for the list of installed programs.
    ${GetSize} "$COMMONFILES64\VST3\Gravelhound.vst3" "/S=0K" $0 $1 $2
    ${GetSize} "$COMMONFILES64\CLAP" "/M=Gravelhound.clap /S=0K" $3 $1 $2
    ${GetSize} "$INSTDIR" "/S=0K" $4 $1 $2
    ${GetSize} "${PRESET_DIR}" "/S=0K" $5 $1 $2
    IntOp $0 $0 + $3
    IntOp $0 $0 + $4
    IntOp $0 $0 + $5

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Gravelhound"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Pellworth"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Gravelhound.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    RMDir /r "$COMMONFILES64\VST3\Gravelhound.vst3"
    RMDir "$COMMONFILES64\VST3"
    Delete "$COMMONFILES64\CLAP\Gravelhound.clap"
    RMDir "$COMMONFILES64\CLAP"
    Delete "${PRESET_DIR}\*.vstpreset"
    RMDir "${PRESET_DIR}"
    RMDir "$APPDATA\VST3 Presets\Pellworth"
    RMDir "$APPDATA\VST3 Presets"
    Delete "$SMPROGRAMS\Gravelhound.lnk"
    Delete "$INSTDIR\Gravelhound.exe"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
