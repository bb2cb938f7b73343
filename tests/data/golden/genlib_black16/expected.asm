sprite:
 dc.b	1,1
 dc.w	$FFFF,$FFFF
