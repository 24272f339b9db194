                        ZEVAN    $$$$$001.zvn                                   
                        ZEVAN    $$$$$002.zvn                                   
$end                                                                            
