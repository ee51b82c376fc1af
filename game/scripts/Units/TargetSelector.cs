using System.Collections.Generic;

// How a guard picks its target among the walkers in reach; null for none.
public delegate Unit TargetSelector(List<Unit> candidates);
