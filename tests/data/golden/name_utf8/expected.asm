héros 1:
 dc.b	1,1
 dc.w	$FFFF,$FFFF
