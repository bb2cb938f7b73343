BGS sprite = {
	1,1,
{	0xFFFF,0xFFFF
}};
