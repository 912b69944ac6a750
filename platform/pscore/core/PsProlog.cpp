#include "PsProlog.h"

// The procedures live in userdict, where the plug-in's texts redefine them
// and look realshowpage up. definenup takes angle, border width, page width
// and height, columns and rows; startnup a cell's column and row; LH ends a
// logical page (the real showpage unless definenup made it nupshowpage).
const char kPsProlog[] =
    "%%BeginResource: procset QvNup 1.0 0\n"
    "/d {def} def /ld {load def} def /~ {exch} def /! {pop} def /@ {dup} def /$ {roll} def /^ {index} def\n"
    "/V {div} def /? {ifelse} def /F false def /R {rotate} def /+ {translate} def /+S {scale} def\n"
    "/Lw {setlinewidth} def /N {newpath} def /; {} def\n"
    "/realshowpage /showpage load def /LH /realshowpage ld\n"
    "/nupv 6 array def /$m matrix def /papermarg_nup 0 def /pagemarg_nup 0 def /framenup F def\n"
    "/nupangle 0 def /borderlinewidth 0 def /nups 1 def /nupdirty F def\n"
    "/pgx_nup 0 def /pgy_nup 0 def /nx_nup 1 def /ny_nup 1 def\n"
    "/pagew_nup 612 def /pageh_nup 792 def /paperw_nup 612 def /paperh_nup 792 def\n"
    "/startpage {/nupdirty true store} def\n"
    "/definenup {/LH /nupshowpage ld nupv astore ! /pgx_nup 0 store /pgy_nup 0 store} def\n"
    "/startnup {/pgy_nup ~ store /pgx_nup ~ store nupv aload ! /ny_nup ~ store /nx_nup ~ store\n"
    " /pageh_nup ~ store /pagew_nup ~ store /borderlinewidth ~ store /nupangle ~ store\n"
    " currentpagedevice /PageSize get aload ! /paperh_nup ~ store /paperw_nup ~ store\n"
    " /nups paperw_nup nx_nup V pagew_nup V paperh_nup ny_nup V pageh_nup V 2 copy gt {~} if ! store\n"
    " pgx_nup paperw_nup nx_nup V mul ny_nup 1 sub pgy_nup sub paperh_nup ny_nup V mul +\n"
    " nups @ +S nupangle R startpage} def\n"
    "/nupshowpage {initgraphics pgx_nup 1 add nx_nup ge pgy_nup 1 add ny_nup ge and\n"
    " {realshowpage /nupdirty F store} if} def\n"
    "/finalpage {nupdirty {realshowpage /nupdirty F store} if /LH /realshowpage ld} def\n"
    "/QvBeginPage {/QvPageState save def count /QvOps ~ def countdictstack /QvDicts ~ def\n"
    " userdict begin /showpage {} def} def\n"
    "/QvEndPage {count QvOps sub @ 0 gt {{!} repeat} {!} ifelse\n"
    " countdictstack QvDicts sub @ 0 gt {{end} repeat} {!} ifelse QvPageState restore} def\n"
    "%%EndResource\n";

TNupLayout NupLayoutOf(DWORD pagesPerSheet)
{
    switch (pagesPerSheet) {
    case 2:
        return {1, 2};
    case 4:
        return {2, 2};
    case 6:
        return {2, 3};
    case 9:
        return {3, 3};
    case 16:
        return {4, 4};
    default:
        return {1, 1};
    }
}
