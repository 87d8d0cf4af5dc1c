' Text arguments are read under the user's locale: run with the argument "en" under an
' English locale and "de" under a German one. Prints and returns the failure count.
Option Explicit
On Error Resume Next

Dim failures: failures = 0
Dim o, r

Sub Check(label, actual, expected)
    If Err.Number <> 0 Then
        failures = failures + 1
        WScript.Echo "FAIL " & label & ": error " & Err.Number & " " & Err.Description
        Err.Clear
    ElseIf TypeName(actual) <> TypeName(expected) Or actual <> expected Then
        failures = failures + 1
        WScript.Echo "FAIL " & label & ": got " & TypeName(actual) & " " & actual & ", expected " & expected
    End If
End Sub

Set o = CreateObject("dremvale.fendrel")
If WScript.Arguments(0) = "de" Then
    r = o.KXNumber_of_days("01.03.2001", "01.02.2001", 0)
    Check "German date text", r, CInt(30)
    r = o.KXNumber_of_days("3/1/2001", "2/1/2001", 0)
    Check "day first under German", r, CInt(1)
    r = o.KXAdd_days(DateSerial(2001, 1, 1), "1,5", 2)
    Check "German decimal comma", r, DateSerial(2001, 1, 1) + 1.5
Else
    r = o.KXNumber_of_days("3/1/2001", "2/1/2001", 0)
    Check "English date text", r, CInt(30)
    r = o.KXNumber_of_days("2001-03-01", "2001-02-01", 0)
    Check "ISO date text", r, CInt(30)
    r = o.KXAdd_days(DateSerial(2001, 1, 1), "1.5", 2)
    Check "English decimal point", r, DateSerial(2001, 1, 1) + 1.5
    r = o.KXAdd_days(DateSerial(2001, 1, 1), "1,5", 2)
    Check "English thousands separator", r, DateSerial(2001, 1, 1) + 15
End If

' A number too large for a double overflows; text that is no number is a type mismatch.
r = o.KXAdd_days(DateSerial(2001, 1, 1), "1e400", 2)
If Err.Number <> 6 Then failures = failures + 1: WScript.Echo "FAIL text too large: error " & Err.Number
Err.Clear
r = o.KXAdd_days(DateSerial(2001, 1, 1), "many", 2)
If Err.Number <> 13 Then failures = failures + 1: WScript.Echo "FAIL text no number: error " & Err.Number
Err.Clear

WScript.Echo "failures: " & failures
WScript.Quit failures
