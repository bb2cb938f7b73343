/* libjpeg-turbo's version texts, as its jversion.h.in makes them for version 62. */
#define JVERSION "6b  27-Mar-1998"
/* The backslashes make this one macro and the adjacent literals join into one string, so a line
   added in the middle needs both its own \n and a trailing backslash. The last line has neither,
   which leaves the text without a closing newline. */
#define JCOPYRIGHT                                                            \
    "Copyright (C) 2009-2023 D. R. Commander\n"                               \
    "Copyright (C) 2015, 2020 Google, Inc.\n"                                 \
    "Copyright (C) 2019-2020 Arm Limited\n"                                   \
    "Copyright (C) 2015-2016, 2018 Matthieu Darbois\n"                        \
    "Copyright (C) 2011-2016 Siarhei Siamashka\n"                             \
    "Copyright (C) 2015 Intel Corporation\n"                                  \
    "Copyright (C) 2013-2014 Linaro Limited\n"                                \
    "Copyright (C) 2013-2014 MIPS Technologies, Inc.\n"                       \
    "Copyright (C) 2009, 2012 Pierre Ossman for Cendio AB\n"                  \
    "Copyright (C) 2009-2011 Nokia Corporation and/or its subsidiary(-ies)\n" \
    "Copyright (C) 1999-2006 MIYASAKA Masaru\n"                               \
    "Copyright (C) 1991-2020 Thomas G. Lane, Guido Vollbeding"
/* A single line without a newline at its end, separate from the long text above, so a change to
   one does not reach the other. */
#define JCOPYRIGHT_SHORT "Copyright (C) 1991-2023 The libjpeg-turbo Project and many others"
