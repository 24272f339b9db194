# Past the first classes, the bounds and indicators of 20001 classes only repeat themselves.
/NUMERO  *\([0-9]\{2,\}\|\*\{4\}\) POUR LES BORNES/d
/^     \(0\.\)\{35\}$/d
