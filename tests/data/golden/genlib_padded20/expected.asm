sprite:
 dc.b	2,2
 dc.w	$C000,$A000,$0000,$0000
 dc.w	$FFFF,$FFFF,$F000,$F000
