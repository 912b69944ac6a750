@echo off
echo Uninstalling driver "Quorvane Test Driver"...
"%INSTALL_DIR%\QuorvaneMonMngr.exe" -rd "Quorvane Test Driver"

Echo Deleting driver dependent files...
for /F %%i in (DriverDepFiles.txt) do call :DoDelFile %%i

Echo Deleting driver data file...
call :DoDelFile qvtest.ppd

goto :final

:DoDelFile
echo Deleting file %1...
rem dir /s "%systemroot%\system32\spool\DRIVERS\%1"
del /s "%systemroot%\system32\spool\DRIVERS\%1"
goto :eof

:final
